// One of each primitive, all in the base library: the cancellation token, the
// descriptor owner, the whole-file reader, the atomic writer and the link
// writer. Copies drift apart, and each of these once had a copy that kept a
// fault the other had mended; this test names any second implementation in
// the product's sources, and any other name for the token.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace one_primitive_rules_tests {

namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* primitive;
    // Text only an implementation of it writes. A sign is a word of its own
    // (not part of a longer name, not a member reached by "." or "->"); one
    // that ends in "(" is a call with arguments, so "file.close()" and the
    // declaration "bool close();" are no descriptor's close.
    std::vector<std::string_view> signs;
    std::set<std::string> owners;  // the files allowed to, relative to the project
};

enum RuleIndex { token, descriptors, reader, writer, links };

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all{
        {"cancellation token",
         {"class CancellationToken", "struct CancellationToken", "using CancellationToken", "using base::CancellationToken",
          "using ::base::CancellationToken"},
         {"Base/Sources/base/CancellationToken.h"}},
        {"file-descriptor owner", {"close(", "fclose", "fdopen"}, {"Base/Sources/base/FileDescriptor.cpp"}},
        {"whole-file reader",
         {"ifstream", "O_RDONLY", "fopen"},
         {"Base/Sources/base/WholeFile.cpp",
          // Not whole-file reads: git's standard input from /dev/null, the
          // folder flushed after a rename, files mapped rather than read
          // (packed-refs, the index) and the index's header alone.
          "Kelvane/Sources/kelvane/GitCommand/CommandRunner.cpp", "Base/Sources/base/AtomicWrite.cpp",
          "Kelvane/Sources/kelvane/RefReader/HeadLookup.cpp", "Kelvane/Sources/kelvane/GitIndexReader/IndexEntryLookup.cpp",
          "Kelvane/Sources/kelvane/GitIndexReader/IndexFileHeader.cpp"}},
        {"atomic writer", {"fsync(", "QSaveFile", "ofstream"},
         {"Base/Sources/base/AtomicWrite.cpp",
          // The desktop entry in the user's data folder, written through Qt.
          "Nemora/App/Shell/DesktopEntry.cpp"}},
        {"link writer", {"symlink(", "symlinkat(", "create_symlink(", "create_directory_symlink("},
         {"Base/Sources/base/AtomicWrite.cpp"}},
    };
    return all;
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the sign found at `at` in `text` stands on its own (see Rule).
bool standsAlone(std::string_view text, std::size_t at, std::string_view sign) {
    const char before = at == 0 ? ' ' : text[at - 1];
    if (isNameCharacter(before) || before == '.') return false;
    if (before == '>' && at >= 2 && text[at - 2] == '-') return false;
    const std::size_t end = at + sign.size();
    if (isNameCharacter(sign.back())) return end == text.size() || !isNameCharacter(text[end]);
    if (sign.back() == '(') {
        const std::size_t argument = text.find_first_not_of(" \t\n", end);
        return argument != std::string_view::npos && text[argument] != ')';
    }
    return true;
}

bool containsSign(std::string_view text, std::string_view sign) {
    for (auto at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + 1)) {
        if (standsAlone(text, at, sign)) return true;
    }
    return false;
}

// "file: sign" for every sign of `rule` outside its owners.
std::vector<std::string> secondImplementations(const Rule& rule, const std::string& name, const std::string& text) {
    std::vector<std::string> found;
    if (rule.owners.count(name) != 0) return found;
    for (std::string_view sign : rule.signs) {
        if (containsSign(text, sign)) found.push_back(name + ": " + std::string(sign));
    }
    return found;
}

TEST(OnePrimitiveRulesTest, NamesASecondImplementationOutsideTheOwner) {
    struct Case {
        RuleIndex rule;
        std::string text;
        std::vector<std::string> signs;  // what the rule names; none: passes
    };
    const std::vector<Case> cases{
        {descriptors, "~A() { ::close(fd_); }", {"close("}},
        {descriptors, "if (fd >= 0) close(fd);", {"close("}},
        {descriptors, "std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(open(), &std::fclose);", {"fclose"}},
        {descriptors, "FILE* f = fdopen(fd, \"wb\");", {"fdopen"}},
        {reader, "std::unique_ptr<std::FILE> f(std::fopen(name, \"rb\"));", {"fopen"}},
        {reader, "std::ifstream in(path);", {"ifstream"}},
        {reader, "int fd = ::open(path, O_RDONLY);", {"O_RDONLY"}},
        {writer, "std::ofstream(path) << bytes;", {"ofstream"}},
        {token, "namespace kelvane { using ::base::CancellationToken; }", {"using ::base::CancellationToken"}},
        {token, "using CancellationToken = ::base::CancellationToken;", {"using CancellationToken"}},
        // Members and longer names are not the primitive.
        {descriptors, "file.close();", {}},
        {descriptors, "socket->close(reason);", {}},
        {descriptors, "void Presenter::close() {}", {}},
        {descriptors, "bool close();\nApplicationShell::~ApplicationShell() { close(); }", {}},
        {descriptors, "reclose(fd); fcloseall_count(); my_fdopen(x);", {}},
        {reader, "QFile::open(QIODevice::ReadOnly); wifstream_like x; fopened = true;", {}},
        {writer, "std::basic_ofstream_alike out; ofstreams = 2;", {}},
        {token, "base::CancellationToken token; using CancellationTokens = int;", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& sign : c.signs) expected.push_back("Nemora/Core/A.cpp: " + sign);
        EXPECT_EQ(secondImplementations(rules()[c.rule], "Nemora/Core/A.cpp", c.text), expected) << c.text;
    }
    EXPECT_TRUE(secondImplementations(rules()[descriptors], "Base/Sources/base/FileDescriptor.cpp", "::close(fd_);")
                    .empty());
}

TEST(OnePrimitiveRulesTest, EachPrimitiveHasOneImplementation) {
    const fs::path project = fs::path(NEMORA_SOURCE_DIR).lexically_normal().parent_path();
    const std::vector<fs::path> folders{project / "Base/Sources",       project / "Kelvane/Sources",
                                        project / "Wirehaul/Sources",   project / "Nemora/Core",
                                        project / "Nemora/DesignSystem", project / "Nemora/Features",
                                        project / "Nemora/App",         project / "Nemora/Tools"};
    std::vector<std::string> offenders;
    std::set<std::string> seen;
    for (const fs::path& folder : folders) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string name = entry.path().lexically_relative(project).generic_string();
            seen.insert(name);
            const std::string text = textOf(entry.path());
            for (const Rule& rule : rules()) {
                for (std::string& found : secondImplementations(rule, name, text)) {
                    offenders.push_back(std::string(rule.primitive) + " in " + found);
                }
            }
        }
    }
    // Every owner is still there: a rule whose owner moved checks nothing.
    for (const Rule& rule : rules()) {
        for (const std::string& owner : rule.owners) EXPECT_EQ(seen.count(owner), 1u) << owner;
    }
    std::sort(offenders.begin(), offenders.end());
    std::string report;
    for (const std::string& offender : offenders) report += offender + "\n";
    EXPECT_EQ(report, "") << "use the one in Base/Sources/base instead";
}

}  // namespace

}  // namespace one_primitive_rules_tests
