/*
 * Checks the lookup of texts by key and the formatter that fills in their arguments. Localized and
 * LocalizedKey look a key up and format the text found, while formatLocalized is also tested
 * alone, with the format, arguments and locale given directly.
 */
#include "Core/Utilities/Localized.h"

#include <gtest/gtest.h>

namespace localized_tests {

using namespace nemora;

TEST(LocalizedTest, MissingKeyShowsTheKeyAndTableTextsAreFormatted) {
    // An unknown key comes back as itself, so a gap in the table stays visible.
    EXPECT_EQ(Localized("no.such.key"), QStringLiteral("no.such.key"));
    EXPECT_EQ(Localized("global.dismiss"), QStringLiteral("Dismiss"));
    EXPECT_EQ(Localized("gitAction.createTag", "v1.0"), QStringLiteral("Create Tag “v1.0”"));
    EXPECT_EQ(Localized("gitAction.stageFiles", 3), QStringLiteral("Stage 3 Files"));
    // Formatting runs without arguments too: a doubled percent sign shows one.
    EXPECT_EQ(Localized("updates.status.progress"), QStringLiteral("100%"));
    EXPECT_EQ(Localized("commitList.search.progress", 40), QStringLiteral("40% searched"));
    // Both lookups share one path.
    EXPECT_EQ(LocalizedKey("gitAction.createTag", "v2").content, Localized("gitAction.createTag", "v2"));
    EXPECT_EQ(LocalizedKey("missing.key").content, QStringLiteral("missing.key"));
}

TEST(LocalizedTest, FormatsArgumentsLikeTheTableWritesThem) {
    // A fixed locale keeps the decimal separator a dot, whatever the machine is set to.
    const QLocale c(QLocale::C);
    struct Case {
        const char* format;
        QList<LocalizedArgument> arguments;
        const char* expected;
    };
    // "%2$@" picks an argument by position, counted from 1. In "%5d|%-3d|%03d", 42 is
    // right-aligned to five places, 7 left-aligned to three and 5 padded with zeros. Flawed
    // formats still give text: a missing argument becomes empty, while an unknown specifier or a
    // lone trailing percent sign is kept.
    const Case cases[] = {
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"%d of %ld (%lld)", {1, 2L, 3LL}, "1 of 2 (3)"},
        {"%u files", {7u}, "7 files"},
        {"%.1f%%", {12.345}, "12.3%"},
        {"%@ commits", {42}, "42 commits"},
        {"100%% done", {}, "100% done"},
        {"%5d|%-3d|%03d", {42, 7, 5}, "   42|7  |005"},
        {"trailing %", {}, "trailing %"},
        {"%@ missing %@", {"one"}, "one missing "},
        {"unknown %y stays", {}, "unknown %y stays"},
        {"%x %X", {255, 255}, "ff FF"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(formatLocalized(QString::fromUtf8(test.format), test.arguments, c), QString::fromUtf8(test.expected))
            << test.format;
    }
    // Reals follow the locale's decimal separator.
    EXPECT_EQ(formatLocalized("%.2f", {1.5}, QLocale(QLocale::German)), QStringLiteral("1,50"));
}

}  // namespace localized_tests
