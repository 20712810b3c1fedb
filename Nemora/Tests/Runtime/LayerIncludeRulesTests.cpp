// Every include points down: Tools -> App -> Features -> DesignSystem ->
// Core, and the engines (Kelvane, Wirehaul) include nothing of the
// application. Tools (the screenshot run) sits on top: nothing the product
// ships includes it. The
// four layers share one include root, so the compiler would accept an include
// that runs back up; this test does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace layer_include_rules_tests {

namespace {

namespace fs = std::filesystem;

// Lowest first. The engines rank below every layer of the application.
constexpr int engineRank = -1;
const std::map<std::string, int> layerRanks = {
    {"Core", 0}, {"DesignSystem", 1}, {"Features", 2}, {"App", 3}, {"Tools", 4}};

struct Include {
    int line = 0;
    std::string text;    // the directive as written
    std::string target;  // what it names, between the quotes or brackets
};

// The target of an include directive on `line`, if it is one.
std::optional<std::string> includeTarget(std::string_view line) {
    auto skipSpace = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipSpace();
    if (!line.starts_with('#')) return std::nullopt;
    line.remove_prefix(1);
    skipSpace();
    if (!line.starts_with("include")) return std::nullopt;
    line.remove_prefix(7);
    skipSpace();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
    const char close = line.front() == '"' ? '"' : '>';
    line.remove_prefix(1);
    const auto end = line.find(close);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(0, end));
}

std::vector<Include> includesOf(const std::string& source) {
    std::vector<Include> includes;
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (auto target = includeTarget(line)) includes.push_back({number, line, std::move(*target)});
    }
    return includes;
}

// The application layer of `path` (relative to the application's root), if
// it lies in one.
std::optional<int> layerAt(const fs::path& path) {
    if (path.empty() || *path.begin() == "..") return std::nullopt;
    const auto found = layerRanks.find(path.begin()->string());
    if (found == layerRanks.end()) return std::nullopt;
    return found->second;
}

// The layer an include of `target` in the file `includer` reaches, both
// taken against the application's `root`: a path starting with a dot from the
// includer's folder, any other from the root all layers share.
std::optional<int> includedLayer(const fs::path& root, const fs::path& includer, const std::string& target) {
    const bool relative = target.starts_with("./") || target.starts_with("../");
    const fs::path reached = relative ? includer.parent_path() / target : root / target;
    return layerAt(reached.lexically_normal().lexically_relative(root));
}

// True when an include in a file of rank `rank` reaches a layer above it.
bool runsUp(const fs::path& root, int rank, const fs::path& includer, const std::string& target) {
    const auto reached = includedLayer(root, includer, target);
    return reached && *reached > rank;
}

TEST(LayerIncludeRulesTest, ReadsIncludeDirectivesOnly) {
    const auto includes = includesOf(
        "#include \"Core/A.h\"\n"
        "  #  include   <Features/B.h>\n"
        "// #include \"App/C.h\"\n"
        "#define X \"App/D.h\"\n"
        "#include_next <E.h>\n");
    ASSERT_EQ(includes.size(), 2u);
    EXPECT_EQ(includes[0].line, 1);
    EXPECT_EQ(includes[0].target, "Core/A.h");
    EXPECT_EQ(includes[1].line, 2);
    EXPECT_EQ(includes[1].target, "Features/B.h");
}

TEST(LayerIncludeRulesTest, FlagsOnlyIncludesThatReachAHigherLayer) {
    struct Case {
        int rank;
        const char* includer;
        const char* target;
        bool flagged;
    };
    const Case cases[] = {
        {0, "Core/Git/A.cpp", "Core/Utilities/Clock.h", false},
        {0, "Core/Git/A.cpp", "Models/GitRef.h", false},
        {0, "Core/Git/A.cpp", "QObject", false},
        {0, "Core/Git/A.cpp", "DesignSystem/Tables/B.h", true},
        {0, "Core/Git/A.cpp", "Features/Diff/B.h", true},
        {0, "Core/Git/A.cpp", "App/Shell/B.h", true},
        {0, "Core/Git/A.cpp", "../../Features/Diff/B.h", true},
        {0, "Core/Git/A.cpp", "./Core/B.h", false},
        {0, "Core/Git/A.cpp", "Core/../Features/B.h", true},
        {1, "DesignSystem/A.cpp", "Core/B.h", false},
        {1, "DesignSystem/A.cpp", "Features/Settings/B.h", true},
        {2, "Features/A/B.cpp", "DesignSystem/C.h", false},
        {2, "Features/A/B.cpp", "Core/C.h", false},
        {2, "Features/A/B.cpp", "App/C.h", true},
        {3, "App/A.cpp", "Features/B.h", false},
        {3, "App/A.cpp", "Tools/Screenshots/B.h", true},
        {4, "Tools/Screenshots/A.cpp", "App/Shell/B.h", false},
        {engineRank, "../Kelvane/Sources/kelvane/A.h", "Core/B.h", true},
        {engineRank, "../Kelvane/Sources/kelvane/A.h", "Models/B.h", false},
        {engineRank, "../Wirehaul/Sources/wirehaul/Service/A.h", "../Extensions/B.h", false},
        {engineRank, "../Wirehaul/Sources/wirehaul/Service/A.h", "../../../../Nemora/Core/B.h", true},
    };
    const fs::path root("/src/Nemora");
    for (const Case& item : cases) {
        const fs::path includer = (root / item.includer).lexically_normal();
        EXPECT_EQ(runsUp(root, item.rank, includer, item.target), item.flagged)
            << item.includer << " includes " << item.target;
    }
}

TEST(LayerIncludeRulesTest, NoIncludeRunsBackUp) {
    const fs::path root = fs::path(NEMORA_SOURCE_DIR).lexically_normal();
    const fs::path project = root.parent_path();
    ASSERT_TRUE(fs::is_directory(root)) << root;

    std::vector<std::pair<fs::path, int>> folders;
    for (const auto& [name, rank] : layerRanks) folders.emplace_back(root / name, rank);
    folders.emplace_back(project / "Kelvane", engineRank);
    folders.emplace_back(project / "Wirehaul", engineRank);

    std::vector<std::string> offenders;
    std::size_t scanned = 0;
    for (const auto& [folder, rank] : folders) {
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            ++scanned;
            for (const Include& include : includesOf(text.str())) {
                if (runsUp(root, rank, entry.path(), include.target)) {
                    offenders.push_back(entry.path().lexically_relative(project).string() + ":" +
                                        std::to_string(include.line) + ": " + include.text);
                }
            }
        }
    }
    EXPECT_GT(scanned, 1000u);
    std::sort(offenders.begin(), offenders.end());
    std::string report;
    for (const std::string& offender : offenders) report += offender + "\n";
    EXPECT_EQ(report, "")
        << "move the shared type down to the layer that owns it, or have the lower layer declare an interface "
           "the higher one implements";
}

}  // namespace

}  // namespace layer_include_rules_tests
