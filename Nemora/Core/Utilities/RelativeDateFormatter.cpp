/*
 * Phrases the distance between the clock's time and a given date. offsetBetween picks one unit and
 * a signed value, negative for the past; named tries a fixed word for it first, while full goes
 * straight to countPhrase. countPhrase turns the sign into a choice between past and future keys
 * and passes on a count without sign. Units below a month come from elapsed seconds, larger ones
 * from the calendar.
 */
#include "Core/Utilities/RelativeDateFormatter.h"

#include "Core/Utilities/Localized.h"

#include <cstdlib>

namespace nemora {

namespace {

enum class Unit { Second, Minute, Hour, Day, Week, Month, Year };

struct Offset {
    Unit unit;
    qint64 value;  // negative in the past
};

// Whole calendar months from `from` to `to`, counting a month only once its
// day and time of day are reached.
qint64 monthsBetween(const QDateTime& from, const QDateTime& to) {
    const QDate a = from.date();
    const QDate b = to.date();
    // November 2023 to February 2024 gives 12 + (2 - 11) = 3, before days are compared.
    qint64 months = (qint64(b.year()) - a.year()) * 12 + (b.month() - a.month());
    // addMonths falls back to the month's last day where needed: 31 January plus one month is 28
    // or 29 February, which then counts as a full month.
    const QDateTime shifted = from.addMonths(static_cast<int>(months));
    // From 15 March to 14 May the first guess is 2, but 15 May is past the target, so 1 remains.
    // Back from 15 May to 20 March, -2 lands on 15 March, too early, and becomes -1.
    if (months > 0 && shifted > to) {
        --months;
    } else if (months < 0 && shifted < to) {
        ++months;
    }
    return months;
}

// The largest unit in which the distance is at least one, by elapsed time
// below a month and by calendar months above.
Offset offsetBetween(const QDateTime& now, const QDateTime& date) {
    // Qt gives 0 if either date is invalid, which ends up as zero seconds.
    const qint64 seconds = now.secsTo(date);
    const qint64 magnitude = std::llabs(seconds);
    if (magnitude < 60) {
        return {Unit::Second, seconds};
    }
    if (magnitude < 3600) {
        // Division drops the remainder towards zero, so -119 seconds is one minute ago; the bound
        // above keeps the value from being 0.
        return {Unit::Minute, seconds / 60};
    }
    if (magnitude < 86400) {
        return {Unit::Hour, seconds / 3600};
    }
    // Tested before days, since a month's length varies: 30 days from 1 April is a month, from 1
    // March still 4 weeks.
    const qint64 months = monthsBetween(now, date);
    if (months == 0) {
        const qint64 days = seconds / 86400;
        if (std::llabs(days) < 7) {
            return {Unit::Day, days};
        }
        return {Unit::Week, days / 7};
    }
    if (std::llabs(months) < 12) {
        return {Unit::Month, months};
    }
    return {Unit::Year, months / 12};
}

// Keys are written out so that the string-table check sees each of them.
QString pastPhrase(Unit unit, qint64 count) {
    const bool one = count == 1;
    switch (unit) {
    case Unit::Second:
        return one ? Localized("relativeDate.past.second", count) : Localized("relativeDate.past.seconds", count);
    case Unit::Minute:
        return one ? Localized("relativeDate.past.minute", count) : Localized("relativeDate.past.minutes", count);
    case Unit::Hour:
        return one ? Localized("relativeDate.past.hour", count) : Localized("relativeDate.past.hours", count);
    case Unit::Day:
        return one ? Localized("relativeDate.past.day", count) : Localized("relativeDate.past.days", count);
    case Unit::Week:
        return one ? Localized("relativeDate.past.week", count) : Localized("relativeDate.past.weeks", count);
    case Unit::Month:
        return one ? Localized("relativeDate.past.month", count) : Localized("relativeDate.past.months", count);
    case Unit::Year:
        return one ? Localized("relativeDate.past.year", count) : Localized("relativeDate.past.years", count);
    }
    return {};
}

QString futurePhrase(Unit unit, qint64 count) {
    // Zero seconds comes here, as countPhrase sends only negative values to the past, and takes
    // the plural key.
    const bool one = count == 1;
    switch (unit) {
    case Unit::Second:
        return one ? Localized("relativeDate.future.second", count) : Localized("relativeDate.future.seconds", count);
    case Unit::Minute:
        return one ? Localized("relativeDate.future.minute", count) : Localized("relativeDate.future.minutes", count);
    case Unit::Hour:
        return one ? Localized("relativeDate.future.hour", count) : Localized("relativeDate.future.hours", count);
    case Unit::Day:
        return one ? Localized("relativeDate.future.day", count) : Localized("relativeDate.future.days", count);
    case Unit::Week:
        return one ? Localized("relativeDate.future.week", count) : Localized("relativeDate.future.weeks", count);
    case Unit::Month:
        return one ? Localized("relativeDate.future.month", count) : Localized("relativeDate.future.months", count);
    case Unit::Year:
        return one ? Localized("relativeDate.future.year", count) : Localized("relativeDate.future.years", count);
    }
    return {};
}

QString countPhrase(const Offset& offset) {
    return offset.value < 0 ? pastPhrase(offset.unit, -offset.value) : futurePhrase(offset.unit, offset.value);
}

}  // namespace

RelativeDateFormatter::RelativeDateFormatter() : RelativeDateFormatter([] { return QDateTime::currentDateTime(); }) {}

// The clock must hold a callable: an empty std::function throws std::bad_function_call when a
// phrase is asked for.
RelativeDateFormatter::RelativeDateFormatter(WallClock now) : now_(std::move(now)) {}

QDateTime RelativeDateFormatter::now() const {
    return now_();
}

QString RelativeDateFormatter::named(const QDateTime& date) const {
    const Offset offset = offsetBetween(now(), date);
    if (offset.unit == Unit::Second) {
        return Localized("relativeDate.now");
    }
    if (offset.value == -1 || offset.value == 1) {
        const bool past = offset.value < 0;
        switch (offset.unit) {
        // One day here is 24 to just under 48 elapsed hours, not a change of date: something from
        // 20 hours ago is still counted in hours.
        case Unit::Day:
            return past ? Localized("relativeDate.yesterday") : Localized("relativeDate.tomorrow");
        case Unit::Week:
            return past ? Localized("relativeDate.lastWeek") : Localized("relativeDate.nextWeek");
        case Unit::Month:
            return past ? Localized("relativeDate.lastMonth") : Localized("relativeDate.nextMonth");
        case Unit::Year:
            return past ? Localized("relativeDate.lastYear") : Localized("relativeDate.nextYear");
        default:
            break;
        }
    }
    return countPhrase(offset);
}

QString RelativeDateFormatter::full(const QDateTime& date) const {
    return countPhrase(offsetBetween(now(), date));
}

}  // namespace nemora
