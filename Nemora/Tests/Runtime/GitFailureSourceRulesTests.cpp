// Two rules about failures that no single test of a feature would catch:
// git's English is read by the engine alone (the application acts on the
// cases the engine decided, never on phrases of git's output or of an
// exception's text), and no task started without an awaiter drops its
// failure into an empty handler.

#include "Support/SourceCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace git_failure_source_rules_tests {

namespace {

namespace fs = std::filesystem;

using nemora::testing::ScannedSource;
using nemora::testing::sourceText;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<fs::path> sourcesUnder(const fs::path& root, bool skipTests) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h") continue;
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (skipTests && relative.starts_with("Tests/")) continue;
        files.push_back(entry.path());
    }
    return files;
}

// The phrases the engine looks for in git's output: the literals of its
// phrase tests (`...ContainsAny({...})`) and of the searches of git's
// standard error, as they stand in the engine's sources. Single words
// ("rejected", "conflict") are too common in the application's own texts
// to tell anything; git's sentences are not.
std::set<std::string> enginePhrases(const fs::path& engineSources) {
    std::set<std::string> phrases;
    const std::regex search(R"(ContainsAny\s*\(|standardError\s*\.\s*find\s*\(|reason\s*\.\s*find\s*\()");
    for (const fs::path& file : sourcesUnder(engineSources, false)) {
        const std::string text = sourceText(file);
        const ScannedSource scanned(text);
        for (auto it = std::sregex_iterator(scanned.code.begin(), scanned.code.end(), search);
             it != std::sregex_iterator(); ++it) {
            // The call's arguments: up to the bracket that closes it.
            const std::size_t start = static_cast<std::size_t>(it->position() + it->length());
            int depth = 1;
            std::size_t end = start;
            for (; end < scanned.code.size() && depth > 0; ++end) {
                if (scanned.code[end] == '(') ++depth;
                if (scanned.code[end] == ')') --depth;
            }
            const int firstLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + start, '\n'));
            const int lastLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
            for (const ScannedSource::Literal& literal : scanned.literals) {
                if (literal.line < firstLine || literal.line > lastLine) continue;
                if (literal.text.find(' ') == std::string::npos) continue;
                phrases.insert(lowered(literal.text));
            }
        }
    }
    return phrases;
}

}  // namespace

TEST(GitFailureSourceRulesTest, NoCodeOutsideTheEngineMatchesGitsEnglish) {
    const fs::path application(NEMORA_SOURCE_DIR);
    const fs::path engine = application.parent_path() / "Kelvane" / "Sources";
    ASSERT_TRUE(fs::is_directory(engine)) << engine;

    std::set<std::string> phrases = enginePhrases(engine);
    // The phrase tables are found where they live.
    EXPECT_TRUE(phrases.contains("would be overwritten by")) << "phrases: " << phrases.size();
    EXPECT_TRUE(phrases.contains("not a git repository"));
    EXPECT_GT(phrases.size(), 10u);
    // And the leads of git's messages, which only a reader of git's output writes.
    for (const char* lead : {"fatal: ", "error: ", "hint: "}) phrases.insert(lead);

    // Reading an exception's text to decide what happened is the same
    // guess in another form.
    const std::regex matchOnText(
        R"(what\s*\(\s*\)[^;{}]{0,80}\.\s*(find|rfind|contains|indexOf|startsWith|endsWith|starts_with|ends_with)\s*\()");
    std::ostringstream offenders;
    std::size_t scanned = 0;
    for (const fs::path& file : sourcesUnder(application, true)) {
        const ScannedSource source(sourceText(file));
        ++scanned;
        const std::string where = fs::relative(file, application).generic_string();
        for (const ScannedSource::Literal& literal : source.literals) {
            const std::string text = lowered(literal.text);
            for (const std::string& phrase : phrases) {
                if (text.find(phrase) != std::string::npos) {
                    offenders << where << ":" << literal.line << " \"" << literal.text << "\"\n";
                }
            }
        }
        if (std::regex_search(source.code, matchOnText)) offenders << where << ": reads an exception's text\n";
    }
    EXPECT_GT(scanned, 100u);
    EXPECT_EQ(offenders.str(), "") << "classify git's output in the engine (CommandResult) and act on the case";
}

TEST(GitFailureSourceRulesTest, NoDetachedTaskDropsItsFailureIntoAnEmptyHandler) {
    const fs::path application(NEMORA_SOURCE_DIR);
    // A handler lambda whose body holds nothing but comments or spaces.
    const std::regex emptyHandler(R"(\[[^\]]*\]\s*\(\s*(const\s+)?std::exception_ptr\s*&?\s*\w*\s*\)\s*\{\s*\})");
    std::ostringstream offenders;
    for (const fs::path& file : sourcesUnder(application, true)) {
        const ScannedSource source(sourceText(file));
        for (auto it = std::sregex_iterator(source.code.begin(), source.code.end(), emptyHandler);
             it != std::sregex_iterator(); ++it) {
            const int line = 1 + static_cast<int>(std::count(source.code.begin(),
                                                             source.code.begin() + it->position(), '\n'));
            offenders << fs::relative(file, application).generic_string() << ":" << line << "\n";
        }
    }
    EXPECT_EQ(offenders.str(), "") << "pass logUnexpectedFailure (or a handler that reports) to startDetached";
}

}  // namespace git_failure_source_rules_tests
