/*
 * Checks how a date is worded relative to the present. The formatter gets the current moment from
 * a function, which most cases pin to kNow so that exact texts can be expected. named() uses words
 * such as "yesterday" where full() counts, and both pick the largest unit that has fully elapsed.
 */
#include "Core/Utilities/RelativeDateFormatter.h"

#include <gtest/gtest.h>

namespace relative_date_formatter_tests {

using namespace nemora;

namespace {

// UTC has no daylight saving shifts, and the middle of a month avoids the clamping that month
// arithmetic does at month ends.
const QDateTime kNow(QDate(2026, 3, 15), QTime(12, 0, 0), Qt::UTC);

RelativeDateFormatter fixedFormatter() {
    return RelativeDateFormatter([] { return kNow; });
}

}  // namespace

TEST(RelativeDateFormatterTest, PicksTheLargestWholeUnitAndNamesTheNearOnes) {
    struct Case {
        QDateTime date;
        const char* named;
        const char* full;
    };
    // 59 seconds are still "now" for named(), and 60 make a minute. One month back is 15 February,
    // 28 days earlier, and counts as a month, not four weeks; one second less leaves 27 whole
    // days, hence 3 weeks. Thirteen months are one whole year, so "last year".
    const Case cases[] = {
        {kNow, "now", "in 0 seconds"},
        {kNow.addSecs(-59), "now", "59 seconds ago"},
        {kNow.addSecs(-60), "1 minute ago", "1 minute ago"},
        {kNow.addSecs(-3 * 3600 - 59), "3 hours ago", "3 hours ago"},
        // Elapsed time, not calendar days: 23 hours back is still hours.
        {kNow.addSecs(-23 * 3600), "23 hours ago", "23 hours ago"},
        {kNow.addDays(-1), "yesterday", "1 day ago"},
        {kNow.addDays(1), "tomorrow", "in 1 day"},
        {kNow.addDays(-6), "6 days ago", "6 days ago"},
        {kNow.addDays(-7), "last week", "1 week ago"},
        {kNow.addDays(-14), "2 weeks ago", "2 weeks ago"},
        {kNow.addMonths(-1), "last month", "1 month ago"},
        {kNow.addMonths(-1).addSecs(1), "3 weeks ago", "3 weeks ago"},
        {kNow.addMonths(5), "in 5 months", "in 5 months"},
        {kNow.addMonths(-13), "last year", "1 year ago"},
        {kNow.addYears(-3), "3 years ago", "3 years ago"},
        {kNow.addYears(2), "in 2 years", "in 2 years"},
    };
    const RelativeDateFormatter formatter = fixedFormatter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(formatter.named(c.date), QString::fromUtf8(c.named));
        EXPECT_EQ(formatter.full(c.date), QString::fromUtf8(c.full));
    }
}

TEST(RelativeDateFormatterTest, ComparesMomentsNotClockTexts) {
    // The same moment written in another time zone is still "now".
    const QDateTime elsewhere = kNow.toOffsetFromUtc(-5 * 3600);
    // Noon UTC is written as 07:00 there; comparing the written times would give five hours.
    EXPECT_EQ(fixedFormatter().named(elsewhere), QStringLiteral("now"));
    // The system clock is the default.
    const RelativeDateFormatter system;
    EXPECT_EQ(system.named(QDateTime::currentDateTime().addDays(-1)), QStringLiteral("yesterday"));
}

}  // namespace relative_date_formatter_tests
