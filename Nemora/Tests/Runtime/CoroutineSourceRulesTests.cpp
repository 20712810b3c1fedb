// g++ 12 destroys a brace-initialised temporary written inside a co_await
// expression twice: a lambda's captures, or an awaiter holding a shared
// pointer. This test keeps such code out of the application.

#include "Support/SourceCode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace coroutine_source_rules_tests {

namespace {

using nemora::testing::codeOnly;

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// True when `code` (one expression) brace-initialises a temporary: a name or
// a template argument list directly followed by `{`.
bool containsBracedTemporary(const std::string& code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '{') continue;
        std::size_t before = i;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1]))) --before;
        if (before == 0) continue;
        const char previous = code[before - 1];
        if (isIdentifierChar(previous) || previous == '>') return true;
    }
    return false;
}

// True when `code` (one expression) holds a lambda introducer: a `[` that is
// not a subscript or an attribute, whose `]` is followed by a parameter list,
// a body, `mutable`, a template parameter list or a return type.
bool containsLambda(const std::string& code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '[') continue;
        std::size_t before = i;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1]))) --before;
        const char previous = before > 0 ? code[before - 1] : '\0';
        if (isIdentifierChar(previous) || previous == ')' || previous == ']' || previous == '[') continue;
        if (i + 1 < code.size() && code[i + 1] == '[') continue;  // an attribute
        int depth = 0;
        std::size_t close = i;
        for (; close < code.size(); ++close) {
            if (code[close] == '[') ++depth;
            if (code[close] == ']' && --depth == 0) break;
        }
        if (close >= code.size()) return false;
        std::size_t after = close + 1;
        while (after < code.size() && std::isspace(static_cast<unsigned char>(code[after]))) ++after;
        if (after >= code.size()) continue;
        const std::string rest = code.substr(after, 8);
        if (code[after] == '(' || code[after] == '{' || code[after] == '<' || rest.rfind("->", 0) == 0 ||
            rest.rfind("mutable", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The line numbers of co_await expressions that contain a lambda or another
// brace-initialised temporary. An
// expression ends at a `;` or `,` outside brackets, or at a bracket that
// closes one opened before it.
std::vector<int> lambdasInsideCoAwait(const std::string& source) {
    const std::string code = codeOnly(source);
    std::vector<int> lines;
    const std::string keyword = "co_await";
    for (std::size_t at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1)) {
        if (at > 0 && isIdentifierChar(code[at - 1])) continue;
        const std::size_t start = at + keyword.size();
        if (start < code.size() && isIdentifierChar(code[start])) continue;
        int depth = 0;
        std::size_t end = start;
        for (; end < code.size(); ++end) {
            const char c = code[end];
            if (c == '(' || c == '{' || c == '[') ++depth;
            if (c == ')' || c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            }
            if ((c == ';' || c == ',') && depth == 0) break;
        }
        const std::string expression = code.substr(start, end - start);
        if (containsLambda(expression) || containsBracedTemporary(expression)) {
            lines.push_back(1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')));
        }
    }
    return lines;
}

// The line numbers of coroutines (free, static or member) that take a
// QPointer: such a coroutine acts for an object it may outlive, and should be
// a member coroutine of that object holding a LifetimeGuard on `this` (and on
// whatever else it touches after an await).
std::vector<int> coroutinesTakingAQPointer(const std::string& source) {
    const std::string code = codeOnly(source);
    std::vector<int> lines;
    const std::string task = "QCoro::Task<";
    for (std::size_t at = code.find(task); at != std::string::npos; at = code.find(task, at + 1)) {
        std::size_t i = at + task.size();
        for (int depth = 1; i < code.size() && depth > 0; ++i) {
            if (code[i] == '<') ++depth;
            if (code[i] == '>') --depth;
        }
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
        const std::size_t name = i;
        while (i < code.size() && (isIdentifierChar(code[i]) || code[i] == ':')) ++i;
        if (i == name) continue;
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
        if (i >= code.size() || code[i] != '(') continue;
        std::size_t close = i;
        for (int depth = 0; close < code.size(); ++close) {
            if (code[close] == '(') ++depth;
            if (code[close] == ')' && --depth == 0) break;
        }
        if (code.substr(i, close - i).find("QPointer<") == std::string::npos) continue;
        lines.push_back(1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')));
    }
    return lines;
}

// Code, and whether a scanner flags it.
struct ScanCase {
    const char* code;
    bool flagged;
};

TEST(CoroutineSourceRulesTest, ScannerFindsBracedTemporariesInsideCoAwaitOnly) {
    const ScanCase cases[] = {
        {"auto v = co_await runBlocking([repo] { return repo->status(); });", true},
        {"co_await runBlocking(\n    [repo]() mutable {\n        return 1;\n    });", true},
        {"co_await std::move(task);", false},
        {"auto t = runBlocking([repo] { return 1; });\nco_await std::move(t);", false},
        {"co_await tasks[index];", false},
        {"co_await engine_.call(&X::stageFile, paths[0]);", false},
        {"if (co_await ready()) { auto f = [x] { return x; }; }", false},
        {"co_await run(\"[x] { }\");  // [y] { }", false},
        {"co_await when(items, [&](int i) { return i; });", true},
        {"co_await make<[]() {}>();", true},
        {"co_await f(a, b); [[maybe_unused]] auto g = [] {};", false},
        {"co_await Awaiter{state};", true},
        {"co_await Gate::Acquire {this};", true},
        {"co_await take(std::vector<std::string>{\"a\"});", true},
        {"Awaiter awaiter{state};\nco_await awaiter;", false},
        {"co_await take(std::string(\"abc\"), make(p));", false},
    };
    for (const ScanCase& item : cases) {
        EXPECT_EQ(!lambdasInsideCoAwait(item.code).empty(), item.flagged) << item.code;
    }
}

TEST(CoroutineSourceRulesTest, ScannerFindsCoroutinesTakingAQPointer) {
    const ScanCase cases[] = {
        {"static QCoro::Task<void> reload(QPointer<View> self);", true},
        {"static QCoro::Task<std::optional<int>> read(int a,\n    QPointer<X> x, base::CancellationToken t);", true},
        {"QCoro::Task<void> Model::reload(QPointer<Model> self) {", true},
        {"QCoro::Task<void> loadThenCount(QPointer<Model> model, QPointer<View> view) {", true},
        {"QCoro::Task<bool> push(QString name,\n                        QPointer<Session> session);", true},
        {"auto reload = [](QPointer<View> view) -> QCoro::Task<void> { co_return; };", false},
        {"QCoro::Task<void> task = load(QPointer<X>(x));", false},
        {"QCoro::Task<void> reload();", false},
        {"static QCoro::Task<void> reload(Model& model, base::CancellationToken token);", false},
        {"QCoro::Task<void> discard(bool all, AnalyticsSource source);", false},
        {"QPointer<X> self(this);\nauto task = load(self);", false},
        {"std::vector<QCoro::Task<bool>> children;\nchildren.push_back(load(QPointer<X>(x)));", false},
        {"// static QCoro::Task<void> f(QPointer<X> x);", false},
    };
    for (const ScanCase& item : cases) {
        EXPECT_EQ(!coroutinesTakingAQPointer(item.code).empty(), item.flagged) << item.code;
    }
}

// "file:line" for each place `scan` finds in the application's sources.
std::string placesInSources(std::vector<int> (*scan)(const std::string&), std::size_t& scanned) {
    namespace fs = std::filesystem;
    const fs::path root(NEMORA_SOURCE_DIR);
    std::ostringstream places;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h") continue;
        if (entry.path().filename() == "CoroutineSourceRulesTests.cpp") continue;  // its tables hold examples
        ++scanned;
        for (int line : scan(nemora::testing::sourceText(entry.path()))) places << fs::relative(entry.path(), root).string() << ":" << line << "\n";
    }
    return places.str();
}

TEST(CoroutineSourceRulesTest, NoBracedTemporaryIsWrittenInsideACoAwaitExpression) {
    ASSERT_TRUE(std::filesystem::is_directory(NEMORA_SOURCE_DIR)) << NEMORA_SOURCE_DIR;
    std::size_t scanned = 0;
    EXPECT_EQ(placesInSources(lambdasInsideCoAwait, scanned), "")
        << "create the task or awaiter on its own line, then co_await it (std::move for a task)";
    EXPECT_GT(scanned, 100u);
}

TEST(CoroutineSourceRulesTest, NoCoroutineTakesAQPointer) {
    std::size_t scanned = 0;
    EXPECT_EQ(placesInSources(coroutinesTakingAQPointer, scanned), "")
        << "make it a member coroutine that takes a LifetimeGuard on this; start a task nobody awaits with "
           "startDetached(owner, ...)";
    EXPECT_GT(scanned, 100u);
}

}  // namespace

}  // namespace coroutine_source_rules_tests
