#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <stdexcept>

namespace nemora {

// A conflicted working file that cannot be read as conflict blocks.
class ConflictParseError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        unterminatedConflict,  // a block whose closing marker never came
    };

    // `line` is the 1-based line number of the block's opening marker.
    static ConflictParseError unterminatedConflict(int line) { return ConflictParseError(Case::unterminatedConflict, line); }

    Case kind() const { return kind_; }
    int line() const { return line_; }

    std::optional<QString> errorDescription() const override;
    // "unterminatedConflict(<line>)".
    QString analyticsDescription() const override;

    friend bool operator==(const ConflictParseError& a, const ConflictParseError& b) {
        return a.kind_ == b.kind_ && a.line_ == b.line_;
    }

private:
    ConflictParseError(Case kind, int line);

    Case kind_;
    int line_;
};

}  // namespace nemora
