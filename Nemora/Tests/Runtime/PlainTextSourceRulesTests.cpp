// Text from others (file names, commit messages, names of people and refs,
// git's and a server's words) must never be read as markup: Qt guesses rich
// text for a QLabel, a QMessageBox and a tooltip unless told otherwise, and
// a guess can load an image, open a file or show a link. The application
// makes every label a PlainLabel, every message box a PlainMessageBox and
// passes every tooltip through plainToolTip; this test keeps it so.

#include "Support/SourceCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace plain_text_source_rules_tests {

namespace {

namespace fs = std::filesystem;

using nemora::testing::codeOnly;
using nemora::testing::sourceText;

int lineAt(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The text from `open` (an opening parenthesis) to its matching close.
std::string balanced(const std::string& code, std::size_t open) {
    // The bracket at `open` is itself counted, so depth is 1 inside the call and returns to 0 only
    // at its own close: "(a(b)c)" yields "a(b)c".
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == '(') ++depth;
        if (code[i] == ')' && --depth == 0) return code.substr(open + 1, i - open - 1);
    }
    // With no matching close, the rest of the text is returned, opening bracket included.
    return code.substr(open);
}

std::string trimmed(std::string text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    // base() turns the reverse iterator into the position just past the last character kept. Text
    // of blanks alone is already empty here, and this erase does nothing.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    return text;
}

// One "line: what" for each place of `source` that lets Qt guess markup.
// `file` is the path under the application's root ("Features/X/Y.cpp").
std::vector<std::string> violations(const std::string& file, const std::string& source) {
    // Patterns run on the code without comments and literal contents, so a "new QLabel(" inside a
    // string or a comment is not flagged.
    const std::string code = codeOnly(source);
    std::vector<std::string> found;
    const auto flag = [&](std::size_t offset, const std::string& what) {
        found.push_back(std::to_string(lineAt(code, offset)) + ": " + what);
    };
    // std::regex is slow: a pattern runs only over files naming its class.
    const auto scan = [&](const std::regex& pattern, const std::string& what) {
        for (auto it = std::sregex_iterator(code.begin(), code.end(), pattern); it != std::sregex_iterator(); ++it) {
            flag(static_cast<std::size_t>(it->position()), what);
        }
    };

    // The two wrappers must derive from the Qt classes they replace. The dot in the prefix limits
    // the exemption to PlainLabel.h, PlainLabel.cpp and the like, not to a longer name such as
    // PlainLabelRow.cpp.
    const bool plainLabelItself = file.starts_with("DesignSystem/PlainLabel.");
    const bool plainBoxItself = file.starts_with("DesignSystem/PlainMessageBox.");
    const auto names = [&code](const char* word) { return code.find(word) != std::string::npos; };
    if (!plainLabelItself && names("QLabel")) {
        // Three forms are caught: creation with new, public inheritance and an object declared by
        // value. A pointer or a return type such as "QLabel* label()" passes, because the last
        // form wants a space and a name right after the class.
        scan(std::regex(R"(new\s+QLabel\b|public\s+QLabel\b|([\n;{}(,]\s*)QLabel\s+\w+\s*[({;])"),
             "a QLabel guesses rich text; make a PlainLabel");
    }
    if (!plainBoxItself && names("QMessageBox")) {
        scan(std::regex(R"(new\s+QMessageBox\b|public\s+QMessageBox\b|([\n;{}(,]\s*)QMessageBox\s+\w+\s*[({;])"),
             "a QMessageBox guesses rich text and opens links; make a PlainMessageBox");
        // The lower-case name and the bracket keep the icon value QMessageBox::Warning out of
        // this.
        scan(std::regex(R"(QMessageBox\s*::\s*(warning|information|critical|question|about)\s*\()"),
             "the static QMessageBox boxes guess rich text; make a PlainMessageBox");
    }
    // Naming one of these formats is enough to be flagged, whatever the code does with it.
    if (names("RichText") || names("AutoText") || names("MarkdownText")) scan(std::regex(R"(Qt\s*::\s*(RichText|AutoText|MarkdownText)\b)"), "text shown as markup");
    if (names("setOpenExternalLinks")) {
        scan(std::regex(R"(setOpenExternalLinks\s*\(\s*true)"), "links opened from shown text");
    }
    // This one word occurs in setToolTip, QToolTip and ToolTipRole alike, so a file without it can
    // skip both scans below.
    if (!names("ToolTip")) return found;

    // Every tooltip set on a widget or shown by hand goes through plainToolTip.
    const std::regex setter(R"(\bsetToolTip\s*\(|QToolTip\s*::\s*showText\s*\()");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), setter); it != std::sregex_iterator(); ++it) {
        // The match ends with the opening bracket, which is where balanced() has to start. In
        // "row->setToolTip(" it begins at 5 and is 11 long, so the bracket is at 15.
        const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
        const std::string arguments = balanced(code, open);
        // Arguments that begin with "const QString&" are a parameter list, so this is a function
        // being declared and not a tooltip being set.
        const bool declaration = std::regex_search(arguments, std::regex(R"(^\s*const\s+QString\s*&)"));
        // The wrapper may stand anywhere among the arguments, since showText() takes the position
        // before the text.
        if (!declaration && arguments.find("plainToolTip(") == std::string::npos) {
            flag(static_cast<std::size_t>(it->position()), "a tooltip not made by plainToolTip");
        }
    }

    // A model's tooltip role returns plainToolTip(...) or nothing.
    const std::regex role(R"((case\s+|role\s*==\s*)Qt\s*::\s*ToolTipRole)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), role); it != std::sregex_iterator(); ++it) {
        // The region judged for a role starts just after its name; where it ends depends on
        // whether it is a case label or a comparison.
        const std::size_t start = static_cast<std::size_t>(it->position() + it->length());
        std::size_t end = code.size();
        if (it->str().starts_with("case")) {
            // A case runs to the next label, so a "return 1" under the following case is not
            // judged. find() gives npos, the largest value, when there is no such label, and min()
            // then keeps the earlier end.
            for (const char* stop : {"case ", "default:"}) end = std::min(end, code.find(stop, start));
        } else {
            // After a comparison only the first return is judged, up to its semicolon; later ones
            // may serve other roles.
            const std::size_t returned = code.find("return", start);
            end = returned == std::string::npos ? code.size() : std::min(code.size(), code.find(';', returned) + 1);
        }
        const std::string region = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::regex returns(R"(\breturn\b([^;]*);)");
        // Each return in the region is judged by itself, so a case may return {} early and
        // plainToolTip(...) later, while one raw return among them is still flagged.
        for (auto r = std::sregex_iterator(region.begin(), region.end(), returns); r != std::sregex_iterator(); ++r) {
            const std::string value = trimmed((*r)[1].str());
            if (value == "{}" || value == "QVariant()" || value.find("plainToolTip(") != std::string::npos) continue;
            // The position counts from the start of the region, so start is added to get back to
            // an offset in the whole code.
            flag(start + static_cast<std::size_t>(r->position()), "a tooltip role returning raw text");
        }
    }
    return found;
}

// Runs violations() on small snippets, half of them near misses that must pass. Only the number of
// findings is compared, not their wording or line.
TEST(PlainTextSourceRulesTest, FlagsEveryWayBackToGuessedMarkup) {
    struct Case {
        const char* file;
        const char* source;
        std::size_t flagged;
    };
    const Case cases[] = {
        {"Features/A.cpp", "auto* label = new QLabel(name, this);", 1},
        {"Features/A.cpp", "auto* label = new PlainLabel(name, this);", 0},
        {"Features/A.cpp", "void f() { QLabel label(name); }", 1},
        {"Features/A.cpp", "class Name : public QLabel {};", 1},
        {"Features/A.cpp", "QLabel* label() const { return label_; }", 0},
        {"DesignSystem/PlainLabel.cpp", "class PlainLabel : public QLabel {};", 0},
        {"App/A.cpp", "alert_(new QMessageBox(this))", 1},
        {"App/A.cpp", "QMessageBox::warning(this, title, message);", 1},
        {"App/A.cpp", "box->setIcon(QMessageBox::Warning);", 0},
        {"Features/A.cpp", "label->setTextFormat(Qt::RichText);", 1},
        {"Features/A.cpp", "label->setTextFormat(Qt::AutoText);", 1},
        {"Features/A.cpp", "label->setOpenExternalLinks(true);", 1},
        {"Features/A.cpp", "row->setToolTip(QString::fromStdString(file.path()));", 1},
        {"Features/A.cpp", "row->setToolTip(plainToolTip(QString::fromStdString(file.path())));", 0},
        {"Features/A.cpp", "QToolTip::showText(at, path, view);", 1},
        {"Features/A.cpp", "QToolTip::showText(at, plainToolTip(path), view);", 0},
        {"Features/A.cpp", "case Qt::ToolTipRole: return QString::fromStdString(commit.body);\ndefault: return {};", 1},
        {"Features/A.cpp", "case Qt::ToolTipRole:\n if (x) return {};\n return plainToolTip(body);\ncase Qt::X: return 1;",
         0},
        {"Features/A.cpp", "if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return path;", 1},
        {"Features/A.cpp", "if (role == Qt::ToolTipRole) return plainToolTip(path);", 0},
        {"Features/A.cpp", "// new QLabel(x) in a comment\nconst char* s = \"new QLabel(\";", 0},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(violations(item.file, item.source).size(), item.flagged) << item.source;
    }
}

TEST(PlainTextSourceRulesTest, NoLabelBoxOrTooltipGuessesMarkup) {
    const fs::path root = fs::path(NEMORA_SOURCE_DIR).lexically_normal();
    ASSERT_TRUE(fs::is_directory(root)) << root;
    std::vector<std::string> offenders;
    std::size_t scanned = 0;
    // Tests is not among the folders walked, so test code may use the plain Qt classes. A folder
    // missing here makes the iterator throw, which fails the test.
    for (const char* layer : {"Core", "DesignSystem", "Features", "App", "Tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            if (!entry.is_regular_file()) continue;
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            ++scanned;
            // violations() knows the two wrappers by this path, so it must be relative to the root
            // and use forward slashes.
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            for (const std::string& found : violations(relative, sourceText(entry.path()))) {
                offenders.push_back(relative + ":" + found);
            }
        }
    }
    // Guards against passing because hardly any files were found.
    EXPECT_GT(scanned, 500u);
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(offenders.begin(), offenders.end());
    std::string report;
    for (const std::string& offender : offenders) report += offender + "\n";
    // Comparing the joined text with "" makes a failure print every offender at once.
    EXPECT_EQ(report, "") << "show text from others as plain text: PlainLabel, PlainMessageBox, plainToolTip";
}

}  // namespace

}  // namespace plain_text_source_rules_tests
