// Two rules of what a product header offers. Nothing public exists only for
// tests to read: an accessor that no product code reads is either dead or a
// window into internals, and tests watch behaviour and signals instead. And a QObject tells what happened through signals: a
// public setter taking a closure that returns nothing is an event sink that
// allows one listener and outlives nobody's lifetime checks.

#include "Support/SourceCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace product_header_rules_tests {

namespace {

namespace fs = std::filesystem;
using nemora::testing::codeOnly;
using nemora::testing::sourceText;

struct Member {
    int line;
    std::string name;
};

// Walks a header's code line by line, handing `visit` each line that sits
// directly in a class body with the class's access and whether it is a
// QObject. A nested class has its own access; function bodies are skipped.
template <typename Visit>
void forEachMemberLine(const std::string& header, Visit visit) {
    struct Scope {
        int depth;
        bool isPublic;
        bool isQObject;
    };
    static const std::regex classStart(
        R"(^\s*(?:template\s*<[^>]*>\s*)?(class|struct)\s+(?:\w+\s+)*?\w+\s*(?:final\s*)?(?::[^;{]*)?(?:\{.*)?$)");
    static const std::regex accessLabel(
        R"(^\s*(public|protected|private|signals|Q_SIGNALS)\s*(?:slots|Q_SLOTS)?\s*:(?!:))");
    std::vector<Scope> scopes;
    std::optional<Scope> opening;  // a class whose brace has not come yet
    int depth = 0;
    std::istringstream lines(codeOnly(header));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        const bool inBody = !scopes.empty() && depth == scopes.back().depth;
        if (std::regex_search(line, match, classStart) && line.find(';') == std::string::npos) {
            opening = Scope{depth + 1, match[1] == "struct", false};
        } else if (inBody && std::regex_search(line, match, accessLabel)) {
            scopes.back().isPublic = match[1] == "public";
        } else if (inBody && line.find("Q_OBJECT") != std::string::npos) {
            scopes.back().isQObject = true;
        } else if (inBody) {
            visit(number, line, scopes.back().isPublic, scopes.back().isQObject);
        }
        depth += static_cast<int>(std::count(line.begin(), line.end(), '{'));
        depth -= static_cast<int>(std::count(line.begin(), line.end(), '}'));
        while (!scopes.empty() && depth < scopes.back().depth) scopes.pop_back();
        if (opening && depth >= opening->depth) {
            scopes.push_back(*opening);
            opening.reset();
        } else if (opening && line.find(';') != std::string::npos) {
            opening.reset();
        }
    }
}

// Public member functions that return something, declared on one line,
// whatever they return or take; not an override (the base class's callers
// read those).
std::vector<Member> publicAccessors(const std::string& header) {
    static const std::regex accessor(
        R"(^\s*(?:static\s+|\[\[nodiscard\]\]\s+|constexpr\s+|inline\s+)*)"
        R"((?!void\b)(?:const\s+)?[A-Za-z_][\w:]*(?:<[^;()]*>)?\s*[*&]?\s+[*&]?)"
        R"(([a-z]\w*)\s*\([^()]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:;|\{))");
    std::vector<Member> found;
    forEachMemberLine(header, [&](int line, const std::string& text, bool isPublic, bool) {
        std::smatch match;
        if (!isPublic || text.find("override") != std::string::npos) return;
        if (std::regex_search(text, match, accessor)) found.push_back({line, match[1].str()});
    });
    return found;
}

// Whether `text` names a closure that returns nothing and hands back no
// answer: `std::function<void(...)>` whose arguments hold no closure of
// their own. One that does is a question answered later, not an event.
bool namesEventClosure(const std::string& text) {
    static const std::regex closure(R"(std::function<\s*void\s*\()");
    std::smatch match;
    for (auto from = text.cbegin(); std::regex_search(from, text.cend(), match, closure);) {
        const auto arguments = match[0].second;
        auto end = arguments;
        for (int depth = 1; end != text.cend() && depth > 0; ++end) {
            if (*end == '(') ++depth;
            if (*end == ')') --depth;
        }
        if (std::string(arguments, end).find("std::function") == std::string::npos) return true;
        from = end;  // past the closures nested in this one
    }
    return false;
}

// Public setters of a QObject that take such a closure (written out, or
// through an alias the header declares), their parameters on one line or
// several.
std::vector<Member> closureSetters(const std::string& header) {
    static const std::regex alias(R"(using\s+(\w+)\s*=\s*(std::function<[^;]*);)");
    static const std::regex setter(R"(^\s*(?:virtual\s+)?void\s+(set\w+)\s*\()");
    std::vector<std::regex> eventAliases;
    const std::string code = codeOnly(header);
    // An alias's arguments may name another closure alias: written out, it
    // is an answer handed back.
    std::vector<std::pair<std::string, std::string>> closures;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), alias); it != std::sregex_iterator(); ++it) {
        closures.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    for (const auto& [name, definition] : closures) {
        std::string written = definition;
        for (const auto& [other, otherDefinition] : closures) {
            if (other != name) written = std::regex_replace(written, std::regex("\\b" + other + "\\b"), otherDefinition);
        }
        if (namesEventClosure(written)) eventAliases.emplace_back("\\b" + name + "\\b");
    }
    std::vector<Member> found;
    std::optional<Member> open;  // a setter whose parameter list has not ended
    std::string parameters;
    int parentheses = 0;
    const auto take = [&](const std::string& text) {
        for (const char c : text) {
            if (c == '(') ++parentheses;
            if (c == ')' && --parentheses == 0) break;
            parameters += c;
        }
        if (parentheses > 0) return;
        const bool takesEvents =
            namesEventClosure(parameters) ||
            std::any_of(eventAliases.begin(), eventAliases.end(),
                        [&](const std::regex& type) { return std::regex_search(parameters, type); });
        if (takesEvents) found.push_back(*open);
        open.reset();
    };
    forEachMemberLine(header, [&](int line, const std::string& text, bool isPublic, bool isQObject) {
        if (open) {
            take(text);
            return;
        }
        std::smatch match;
        if (!isPublic || !isQObject || !std::regex_search(text, match, setter)) return;
        open = Member{line, match[1].str()};
        parameters.clear();
        parentheses = 1;
        take(match.suffix().str());
    });
    return found;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the identifier at [at, end) of `code` is read there: a call or a
// member pointer, as opposed to its declaration or out-of-line definition.
bool isReadAt(const std::string& code, std::size_t at) {
    static const std::set<std::string> readingWords{"return", "co_return", "co_await", "not", "READ"};
    const auto wordBefore = [&code](std::size_t end) {
        std::size_t word = end;
        while (word > 0 && isIdentifierChar(code[word - 1])) --word;
        return code.substr(word, end - word);
    };
    std::size_t before = at;
    while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1]))) --before;
    if (before == 0) return false;
    if (before >= 2 && code.compare(before - 2, 2, "::") == 0) {
        // Qualified: a definition when a return type comes first.
        std::size_t start = before - 2;
        while (start > 0 && (isIdentifierChar(code[start - 1]) || code[start - 1] == ':' || code[start - 1] == '<' ||
                             code[start - 1] == '>')) {
            --start;
        }
        while (start > 0 && std::isspace(static_cast<unsigned char>(code[start - 1]))) --start;
        if (start == 0) return false;
        const std::string word = wordBefore(start);
        if (!word.empty()) return readingWords.count(word) > 0;
        return !(code[start - 1] == '>' && !(start >= 2 && code[start - 2] == '-'));
    }
    const char previous = code[before - 1];
    if (previous == '>') return before >= 2 && code[before - 2] == '-';  // else a templated type
    if ((previous == '*' || previous == '&') && before >= 2 && code[before - 2] != previous) {
        // After a type name or a template's `>`: the pointer or reference a
        // declaration returns, not an operator, unless a reading word came.
        std::size_t type = before - 1;
        while (type > 0 && std::isspace(static_cast<unsigned char>(code[type - 1]))) --type;
        if (type > 0 && (code[type - 1] == '>' || (isIdentifierChar(code[type - 1]) &&
                                                    !std::isdigit(static_cast<unsigned char>(code[type - 1]))))) {
            return readingWords.count(wordBefore(type)) > 0;
        }
    }
    if (std::string(".!(=,?&|{[+-*/<%^~:").find(previous) != std::string::npos) return true;
    return readingWords.count(wordBefore(before)) > 0;
}

// The names `code` reads somewhere. By name only: a read of another class's
// member of the same name counts too.
std::set<std::string> namesRead(const std::string& code) {
    std::set<std::string> names;
    for (std::size_t at = 0; at < code.size();) {
        if (!isIdentifierChar(code[at]) || (at > 0 && isIdentifierChar(code[at - 1]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end])) ++end;
        if (!std::isdigit(static_cast<unsigned char>(code[at])) && isReadAt(code, at)) {
            names.insert(code.substr(at, end - at));
        }
        at = end;
    }
    return names;
}

struct Source {
    std::string name;
    std::string text;
};

// The application's sources, and the names read by them and, apart, by what
// only tests and benchmarks run.
struct Sources {
    std::vector<Source> product;
    std::set<std::string> readByProduct;
    std::set<std::string> readByTests;
};

Sources readSources() {
    const fs::path application = fs::path(NEMORA_SOURCE_DIR).lexically_normal();
    const fs::path project = application.parent_path();
    Sources sources;
    for (const fs::path& folder : {application, project / "bench"}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string name = entry.path().lexically_relative(project).generic_string();
            const bool isTest = name.rfind("bench/", 0) == 0 || name.rfind("Nemora/Tests/", 0) == 0;
            std::string text = sourceText(entry.path());
            auto read = namesRead(codeOnly(text));
            (isTest ? sources.readByTests : sources.readByProduct).merge(read);
            if (!isTest) sources.product.push_back({name, std::move(text)});
        }
    }
    return sources;
}

bool isHeader(const std::string& name) { return name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0; }

std::vector<std::string> names(const std::vector<Member>& members) {
    std::vector<std::string> result;
    for (const Member& member : members) result.push_back(member.name);
    return result;
}

TEST(ProductHeaderRulesTest, ScannerFindsPublicAccessorsOfClassesOnly) {
    const struct {
        const char* header;
        std::vector<std::string> accessors;
    } cases[] = {
        {"class A {\npublic:\n    int passCount() const { return n_; }\n    bool isBusy() const;\n};",
         {"passCount", "isBusy"}},
        {"struct A {\n    std::size_t size() const;\n};", {"size"}},
        // Any return type, any parameters; functions that return nothing are no accessors.
        {"class A {\n    int hidden() const;\npublic:\n    QString title() const;\n    void reset();\n"
         "    void setTitle(const QString& title);\n};",
         {"title"}},
        {"class A {\npublic:\n    QWidget* panel() const;\n    const QString& name() const { return name_; }\n"
         "    std::vector<Row*> rows(int from, bool all) const;\n    static std::optional<A> parse(const QString& text);\n};",
         {"panel", "name", "rows", "parse"}},
        {"class A : public B {\npublic:\n    int rowCount() const override;\n    int count(int from) const;\n};", {"count"}},
        {"class A {\npublic:\n    int a() const {\n        int inner() const;\n        return 1;\n    }\n};", {"a"}},
        // A nested struct ends; the outer class's private part goes on.
        {"class A {\nprivate:\n    struct B {\n        int x() const;\n    };\n    int y() const;\n};", {"x"}},
        {"class A {\n    Q_OBJECT\npublic:\n    int n() const;\nsignals:\n    void nChanged();\n};", {"n"}},
        {"// int commented() const;\nclass A;\nint freeFunction();", {}},
        {"class A : public QObject,\n          public B\n{\npublic:\n    int n() const;\n};", {"n"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(publicAccessors(c.header)), c.accessors) << c.header;
}

TEST(ProductHeaderRulesTest, ReadsAreCallsAndMemberPointersNotDeclarationsOrDefinitions) {
    const struct {
        const char* code;
        bool read;
    } cases[] = {
        {"if (model.passCount() > 1) {}", true},
        {"const int n = model->passCount();", true},
        {"connect(x, &Model::passCount, y);", true},
        {"return passCount();", true},
        {"const int n = Cache::passCount();", true},
        {"foo(!isBusy());", true},
        {"int passCount() const { return n_; }", false},
        {"int Model::passCount() const {", false},
        {"std::optional<int> Model::passCount() const {", false},
        {"bool isBusy() const;", false},
        {"int passCounts = 0; morePassCount();", false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.code).find("isBusy") != std::string::npos ? "isBusy" : "passCount";
        EXPECT_EQ(namesRead(codeOnly(c.code)).count(name), c.read ? 1u : 0u) << c.code;
    }
}

TEST(ProductHeaderRulesTest, ScannerFindsClosureSettersOfQObjectsOnly) {
    const struct {
        const char* header;
        std::vector<std::string> setters;
    } cases[] = {
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n    void setOnDone(std::function<void()> done);\n};",
         {"setOnDone"}},
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n    using Callback = std::function<void(int)>;\n"
         "    void setOnFailed(Callback callback) { f_ = callback; }\n};",
         {"setOnFailed"}},
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n    void setJump(std::function<bool()> jump);\n};", {}},
        {"class A : public QObject {\n    Q_OBJECT\n    void setOnDone(std::function<void()> done);\n};", {}},
        {"class A {\npublic:\n    void setOnDone(std::function<void()> done);\n};", {}},
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n    using CallbackList = int;\n"
         "    void setCallbacks(CallbackList list);\n};",
         {}},
        // A question answered later hands its answer over as a closure.
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n"
         "    using Ask = std::function<void(int, std::function<void(bool)> answer)>;\n"
         "    void setAsk(Ask ask);\n    void setAskNow(std::function<void(std::function<void(bool)>)> ask);\n};",
         {}},
        // The answer through an alias of its own.
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n    using Answer = std::function<void(bool)>;\n"
         "    using Ask = std::function<void(int, Answer answer)>;\n    void setAsk(Ask ask);\n};",
         {}},
        {"class A : public QObject {\n    Q_OBJECT\npublic:\n    void setHandlers(int first,\n"
         "                     std::function<void(const QString&)> second);\n    int n() const;\n};",
         {"setHandlers"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(closureSetters(c.header)), c.setters) << c.header;
}

TEST(ProductHeaderRulesTest, NoProductHeaderOffersAnAccessorOnlyTestsRead) {
    const Sources sources = readSources();
    ASSERT_GT(sources.product.size(), 100u);
    ASSERT_GT(sources.readByTests.size(), 100u);
    std::string report;
    for (const Source& header : sources.product) {
        if (!isHeader(header.name)) continue;
        for (const Member& accessor : publicAccessors(header.text)) {
            if (sources.readByProduct.count(accessor.name) || !sources.readByTests.count(accessor.name)) continue;
            report += header.name + ":" + std::to_string(accessor.line) + " " + accessor.name + "\n";
        }
    }
    EXPECT_EQ(report, "") << "tests observe through behaviour, signals or object names, not a product accessor";
}

TEST(ProductHeaderRulesTest, NoQObjectReportsEventsThroughAClosureSetter) {
    const Sources sources = readSources();
    std::string report;
    for (const Source& header : sources.product) {
        if (!isHeader(header.name)) continue;
        for (const Member& setter : closureSetters(header.text)) {
            report += header.name + ":" + std::to_string(setter.line) + " " + setter.name + "\n";
        }
    }
    EXPECT_EQ(report, "") << "declare a signal instead";
}

}  // namespace

}  // namespace product_header_rules_tests
