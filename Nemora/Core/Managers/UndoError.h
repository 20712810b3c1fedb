#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <QString>

#include <stdexcept>

namespace nemora {

// Why an undo refused to run. Either way nothing was changed.
class UndoError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        headMoved,            // HEAD is no longer where the action left it
        localChangesInTheWay, // moving back would overwrite uncommitted changes
        tagMoved,             // the tag no longer holds what the action left
        alreadyPushed,        // the upstream has the commits the undo would take back
    };

    static UndoError headMoved() { return UndoError(Case::headMoved); }
    static UndoError localChangesInTheWay() { return UndoError(Case::localChangesInTheWay); }
    static UndoError tagMoved() { return UndoError(Case::tagMoved); }
    static UndoError alreadyPushed() { return UndoError(Case::alreadyPushed); }

    Case kind() const { return kind_; }

    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

private:
    explicit UndoError(Case kind);

    Case kind_;
};

}  // namespace nemora
