#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace nemora {

// One token of the commit search field. Without a value it scopes the free
// text to what its kind names; an author token may carry an author's name.
struct SearchToken {
    // In the order the search field offers them.
    enum class Kind { author, branch, commit, stash };

    Kind kind = Kind::author;
    std::optional<QString> value;

    static const QList<Kind>& allKinds();

    // The kind's name, then ":" and the value when there is one ("author:Ada", "branch").
    QString id() const;
    // The value when there is one, else the kind's label.
    QString displayName() const;
    QString systemImage() const;

    friend bool operator==(const SearchToken&, const SearchToken&) = default;
};

}  // namespace nemora
