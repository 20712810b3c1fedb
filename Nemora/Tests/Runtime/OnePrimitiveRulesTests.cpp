// One of each primitive: the cancellation token (Base), and the descriptor
// owner, the whole-file reader, the atomic writer and the link writer
// (Kelvane/Sources/kelvane/WorkingTree). Copies drift apart, and each of these once
// had a copy that kept a fault the other had mended; this test names any
// second implementation in the product's sources.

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
    std::vector<std::string_view> signs;  // text only an implementation of it writes
    std::set<std::string> owners;         // the files allowed to, relative to the project
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all{
        {"cancellation token", {"class CancellationToken", "struct CancellationToken"},
         {"Base/Sources/base/CancellationToken.h"}},
        {"file-descriptor owner", {"::close("}, {"Kelvane/Sources/kelvane/WorkingTree/FileDescriptor.cpp"}},
        {"whole-file reader",
         {"std::ifstream", "O_RDONLY"},
         {"Kelvane/Sources/kelvane/WorkingTree/WholeFile.cpp",
          // Not whole-file reads: git's standard input from /dev/null, the
          // folder flushed after a rename, files mapped rather than read
          // (packed-refs, the index), the index's header alone, lines counted
          // as they are read, and the first bytes of a download of the HTTP
          // client's own.
          "Kelvane/Sources/kelvane/GitCommand/CommandRunner.cpp", "Kelvane/Sources/kelvane/WorkingTree/AtomicWrite.cpp",
          "Kelvane/Sources/kelvane/RefReader/HeadLookup.cpp", "Kelvane/Sources/kelvane/GitIndexReader/IndexEntryLookup.cpp",
          "Kelvane/Sources/kelvane/GitIndexReader/IndexFileHeader.cpp", "Kelvane/Sources/kelvane/GitRepository/GitRepository+Diff.cpp",
          "Wirehaul/Sources/wirehaul/Service/Downloader.cpp"}},
        {"atomic writer", {"fsync(", "QSaveFile"},
         {"Kelvane/Sources/kelvane/WorkingTree/AtomicWrite.cpp",
          // The desktop entry in the user's data folder, written through Qt.
          "Nemora/App/Shell/DesktopEntry.cpp"}},
        {"link writer", {"::symlink(", "symlinkat(", "create_symlink(", "create_directory_symlink("},
         {"Kelvane/Sources/kelvane/WorkingTree/AtomicWrite.cpp"}},
    };
    return all;
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether `sign` appears in `text` as a word of its own: "::close(" is the
// system call, "Presenter::close(" a member function.
bool containsSign(std::string_view text, std::string_view sign) {
    for (auto at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + 1)) {
        const char before = at == 0 ? ' ' : text[at - 1];
        if (!std::isalnum(static_cast<unsigned char>(before)) && before != '_') return true;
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
    const Rule& descriptors = rules()[1];
    EXPECT_EQ(secondImplementations(descriptors, "Nemora/Core/A.cpp", "~A() { ::close(fd_); }"),
              std::vector<std::string>{"Nemora/Core/A.cpp: ::close("});
    EXPECT_TRUE(secondImplementations(descriptors, "Kelvane/Sources/kelvane/WorkingTree/FileDescriptor.cpp", "::close(fd_);")
                    .empty());
    EXPECT_TRUE(secondImplementations(descriptors, "Nemora/Core/A.cpp", "file.close();").empty());
    EXPECT_TRUE(secondImplementations(descriptors, "Nemora/Core/A.cpp", "void Presenter::close() {}").empty());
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
    EXPECT_EQ(report, "") << "use the one in Base or Kelvane/Sources/kelvane/WorkingTree instead";
}

}  // namespace

}  // namespace one_primitive_rules_tests
