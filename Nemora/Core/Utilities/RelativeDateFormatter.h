#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace nemora {

// Phrases for a moment relative to now, in the user's language: "yesterday",
// "3 hours ago", "in 2 days". The wall clock is injected so that tests fix
// "now"; the steady Clock cannot serve here because dates are calendar times.
class RelativeDateFormatter {
public:
    using WallClock = std::function<QDateTime()>;

    // The system's wall clock.
    RelativeDateFormatter();
    explicit RelativeDateFormatter(WallClock now);

    // Named presentation: the words "now", "yesterday", "tomorrow", "last
    // week", "next month", ... where the language has one, else a count with a
    // spelled-out unit.
    QString named(const QDateTime& date) const;

    // Counts only, with spelled-out units ("1 day ago", "in 0 seconds").
    QString full(const QDateTime& date) const;

    QDateTime now() const;

private:
    WallClock now_;
};

}  // namespace nemora
