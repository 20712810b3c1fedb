// A colour written into a view stays what it was when the appearance turns:
// the features and the design system take their colours from the palette or
// from the design tokens (DesignKit's colours and the colour table behind
// ColorResource), which know both appearances. This test keeps literal
// colours out of them; white, black and transparent over a fill are not
// appearance colours and stay allowed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace color_token_source_rules_tests {

namespace {

namespace fs = std::filesystem;

// Comments blanked (line breaks kept): a colour named in prose is no colour.
std::string withoutComments(const std::string& source) {
    static const std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
    std::string out;
    std::size_t last = 0;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), comment); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::size_t>(it->position());
        out += source.substr(last, at - last);
        const std::string blanked = it->str();
        out += std::string(static_cast<std::size_t>(std::count(blanked.begin(), blanked.end(), '\n')), '\n');
        last = at + blanked.size();
    }
    return out + source.substr(last);
}

// One "line: text" for each literal colour in `source`.
std::vector<std::string> literalColors(const std::string& source) {
    static const std::regex literal(
        R"(\bQColor\s*[({]\s*(0x|[0-9]|"#)|)"                          // QColor(255, 59, 48), QColor("#fff")
        R"(\bQColor\s+\w+\s*[({]\s*(0x|[0-9]|"#)|)"                    // const QColor red(0xff, 0x3b, 0x30)
        R"(\b(fromRgbF?|fromRgba|fromHsvF?|fromHslF?)\s*\(\s*[0-9.]|)"   // QColor::fromRgbF(0.4, ...)
        R"(\bqRgba?\s*\(\s*[0-9]|)"                                    // qRgb(1, 2, 3)
        R"(\bQt\s*::\s*(red|green|blue|yellow|cyan|magenta|gray|darkGray|lightGray|darkRed|darkGreen|darkBlue|)"
        R"(darkCyan|darkMagenta|darkYellow)\b|)"
        R"("#[0-9A-Fa-f]{3,8}")");                                      // "#FF3B30"
    const std::string code = withoutComments(source);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<std::ptrdiff_t>(it->position());
        const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n'));
        found.push_back(std::to_string(line) + ": " + it->str());
    }
    return found;
}

TEST(ColorTokenSourceRulesTest, FlagsEveryFormOfALiteralColour) {
    struct Case {
        const char* source;
        std::size_t flagged;
    };
    const Case cases[] = {
        {"button->setColor(QColor(52, 199, 89));", 1},
        {"const QColor red(0xff, 0x3b, 0x30);", 1},
        {"static QColor accent{10, 132, 255};", 1},
        {"return dark ? QColor::fromRgbF(0.75f, 1.0f, 0.8f) : QColor::fromRgbF(0, 0.32f, 0.07f);", 2},
        {"painter.setPen(Qt::red);", 1},
        {"QColor colour(\"#34C759\");", 1},
        {"style.arg(QStringLiteral(\"#ff3b30\"));", 1},
        {"button->setColor(DesignKit::Color::green());", 0},
        {"QColor fill = palette().color(QPalette::Base);", 0},
        {"painter.setPen(Qt::white); QColor none(Qt::transparent); QColor shadow(Qt::black);", 0},
        {"return QColor::fromRgbF(mix(fill.redF(), base.redF()), 0, 0);", 0},
        {"// was QColor(255, 59, 48)\n/* Qt::red */ int x = 0;", 0},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(literalColors(item.source).size(), item.flagged) << item.source;
    }
}

TEST(ColorTokenSourceRulesTest, TheFeaturesAndTheDesignSystemTakeTheirColoursFromTokens) {
    const fs::path root = fs::path(NEMORA_SOURCE_DIR).lexically_normal();
    ASSERT_TRUE(fs::is_directory(root)) << root;
    // Where the tokens are defined.
    const std::vector<std::string> tokens{"DesignSystem/DesignKit.cpp", "DesignSystem/ColorResource.cpp"};
    std::vector<std::string> offenders;
    std::size_t scanned = 0;
    for (const char* layer : {"DesignSystem", "Features"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            if (!entry.is_regular_file()) continue;
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            if (std::find(tokens.begin(), tokens.end(), relative) != tokens.end()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            ++scanned;
            for (const std::string& found : literalColors(text.str())) offenders.push_back(relative + ":" + found);
        }
    }
    EXPECT_GT(scanned, 300u);
    std::sort(offenders.begin(), offenders.end());
    std::string report;
    for (const std::string& offender : offenders) report += offender + "\n";
    EXPECT_EQ(report, "") << "take colours from the palette or from DesignKit::Color / ColorResource";
}

}  // namespace

}  // namespace color_token_source_rules_tests
