#pragma once

#include <QString>

namespace nemora {

// Implemented by the application's error types: the error's default textual
// form, its case name followed by its values in parentheses, e.g.
// "noRemote(github)". Its analytics identifier is cut from it.
class AnalyticsDescribable {
public:
    virtual ~AnalyticsDescribable() = default;
    virtual QString analyticsDescription() const = 0;
};

}  // namespace nemora
