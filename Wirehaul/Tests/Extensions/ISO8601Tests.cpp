/*
 * Checks ISO 8601 parsing and formatting against one instant, 12:30:45 UTC on 1 May 2024.
 */
#include <wirehaul/Extensions/ISO8601.h>

#include <gtest/gtest.h>

namespace i_s_o8601_tests {

using namespace wirehaul;
using namespace std::chrono;

TEST(WirehaulISO8601Test, ParsesInternetDateTimesWithZonesAndFractions) {
    const auto base = sys_days(year(2024) / 5 / 1) + hours(12) + minutes(30) + seconds(45);
    struct Case {
        const char* text;
        system_clock::time_point expected;
    };
    // Offsets are taken off to reach UTC: 14:30:45 minus two hours and 07:30:45 plus five hours
    // both give 12:30:45.
    const Case cases[] = {
        {"2024-05-01T12:30:45Z", base},
        {"2024-05-01T12:30:45.250Z", base + milliseconds(250)},
        {"2024-05-01T14:30:45+02:00", base},
        {"2024-05-01T07:30:45-0500", base},
    };
    for (const auto& c : cases) EXPECT_EQ(ISO8601::parse(c.text), c.expected) << c.text;
    for (const char* bad : {"2024-05-01", "2024-05-01T12:30:45", "2024-13-01T00:00:00Z", "2024-02-30T00:00:00Z",
                            "2024-05-01T12:30:45.Z", "2024-05-01T12:30:45Zjunk", "", "yesterday"})
        EXPECT_EQ(ISO8601::parse(bad), std::nullopt) << bad;
    // The fraction is cut off, not rounded: 45.999 seconds prints as 45.
    EXPECT_EQ(ISO8601::format(base + milliseconds(999)), "2024-05-01T12:30:45Z");
    EXPECT_EQ(ISO8601::parse(ISO8601::format(base)), base);
}

}  // namespace i_s_o8601_tests
