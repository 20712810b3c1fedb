#pragma once

#include "Core/Services/Analytics/AnalyticsDescribable.h"
#include "Core/Services/LocalizedError.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace nemora {

// A switch of branch that has to take uncommitted changes along, as it can be
// asked again once the user agreed to carry them.
struct CarryRequest {
    enum class Kind {
        checkout,                // `name` is a branch or a commit
        createBranch,            // a new branch `name` at HEAD
        createBranchFromCommit,  // a new branch `name` at `startPoint`
        checkoutMatchingRemote,  // `name` created or reset to the remote branch `startPoint`
    };

    Kind kind = Kind::checkout;
    std::string name;
    std::string startPoint;
    // checkoutMatchingRemote: the user agreed that `name`, at this commit,
    // loses its own commits.
    std::optional<std::string> droppedTip;

    // What the user is switching to, as the questions name it.
    std::string target() const { return kind == Kind::checkoutMatchingRemote ? startPoint : name; }

    friend bool operator==(const CarryRequest&, const CarryRequest&) = default;
};

// Why a switch that carries uncommitted changes stopped.
class CarryError : public std::runtime_error, public LocalizedError, public AnalyticsDescribable {
public:
    enum class Case {
        // git refused to switch because the changes touch files the target
        // changes; nothing was changed. The user decides whether to carry them.
        wouldConflict,
        // The switch happened but the changes did not go back cleanly: they are
        // in the files (conflicts marked) and kept as the newest stash entry.
        keptInStash,
        // The switch failed (`reason`: git's words) and the changes did not
        // go back cleanly: the newest stash entry keeps them.
        notSwitched,
    };

    static CarryError wouldConflict(CarryRequest request);
    static CarryError keptInStash(CarryRequest request);
    static CarryError notSwitched(CarryRequest request, QString reason);

    Case kind() const { return kind_; }
    const CarryRequest& request() const { return request_; }
    const QString& reason() const { return reason_; }

    std::optional<QString> errorDescription() const override;
    QString analyticsDescription() const override;

private:
    CarryError(Case kind, CarryRequest request, QString reason = {});

    Case kind_;
    CarryRequest request_;
    QString reason_;
};

}  // namespace nemora
