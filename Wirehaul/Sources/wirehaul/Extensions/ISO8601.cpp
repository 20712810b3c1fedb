/*
 * Reads and prints dates by fixed character positions. parse() takes date and time from offsets 0
 * to 18, then walks an optional fraction and a required zone, and gives nothing at the first
 * mismatch, trailing text included; format() prints UTC.
 */
#include <wirehaul/Extensions/ISO8601.h>

#include <cstdio>

namespace wirehaul::ISO8601 {

namespace {

// Reads exactly `count` ASCII digits; a sign, a blank or the end of the text fails.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::optional<Date> parse(std::string_view text) {
    int year, month, day, hour, minute, second;
    // Twenty characters are the 19 of date and time plus at least one of zone; checking this first
    // keeps the direct indexing below in range.
    if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds and carries over: 23:59:60 becomes 00:00:00 of the
    // next day.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                    std::chrono::day(static_cast<unsigned>(day))};
    // Rejects days the month lacks, such as 2023-02-29.
    if (!ymd.ok()) return std::nullopt;

    std::size_t at = 19;
    std::chrono::nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t start = at;
        long long nanos = 0;
        int scale = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits after the ninth are read but dropped, which keeps nanos from overflowing.
            if (scale < 9) {
                nanos = nanos * 10 + (text[at] - '0');
                ++scale;
            }
            ++at;
        }
        if (at == start) return std::nullopt;
        // Scales to nanoseconds: ".5" leaves nanos 5 and scale 1, and eight more tenfold steps
        // give 500000000.
        for (; scale < 9; ++scale) nanos *= 10;
        fraction = std::chrono::nanoseconds(nanos);
    }

    std::chrono::minutes offset{0};
    if (at >= text.size()) return std::nullopt;
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        int sign = text[at] == '-' ? -1 : 1;
        int oh, om;
        if (!digits(text, at + 1, 2, oh)) return std::nullopt;
        std::size_t next = at + 3;
        // The colon is optional, so "+0200" reads like "+02:00".
        if (next < text.size() && text[next] == ':') ++next;
        if (!digits(text, next, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offset = std::chrono::minutes(sign * (oh * 60 + om));
        at = next + 2;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    auto days = std::chrono::sys_days(ymd);
    // The offset is subtracted to reach UTC: 12:30 at +02:00 is 10:30Z.
    auto time = days + std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second) - offset;
    return std::chrono::time_point_cast<Date::duration>(time + fraction);
}

std::string format(Date date) {
    // Rounds down, not toward zero, so half a second before 1970 prints as 23:59:59 of the day
    // before.
    auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    auto days = std::chrono::floor<std::chrono::days>(seconds);
    std::chrono::year_month_day ymd{days};
    std::chrono::hh_mm_ss<std::chrono::seconds> time{seconds - days};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

}  // namespace wirehaul::ISO8601
