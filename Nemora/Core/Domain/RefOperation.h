#pragma once

#include "Core/Domain/RemoteRefAction.h"
#include "Core/Domain/RemoteRefKind.h"

#include <optional>
#include <string>

namespace nemora {

// One running ref operation (a push, a pull, a deletion), shown on the branch
// and tag rows while it runs.
struct RefOperation {
    struct Kind {
        enum class Case { remote, push, pull, deleteLocal };

        Case kase = Case::push;
        // Meaningful only for `remote`; the other cases keep the defaults, so
        // member-wise equality compares them correctly.
        RemoteRefAction action = RemoteRefAction::push;
        RemoteRefKind refKind = RemoteRefKind::branch;

        static constexpr Kind remote(RemoteRefAction action, RemoteRefKind refKind) {
            return Kind{Case::remote, action, refKind};
        }
        static constexpr Kind push() { return Kind{Case::push}; }
        static constexpr Kind pull() { return Kind{Case::pull}; }
        // A local branch or a local tag: one kind for both.
        static constexpr Kind deleteLocal() { return Kind{Case::deleteLocal}; }

        friend constexpr bool operator==(const Kind&, const Kind&) = default;
    };

    // `done`: the git work finished and the follow-up reload runs.
    enum class Phase { running, done };

    Kind kind;
    std::optional<std::string> refName;
    Phase phase = Phase::running;

    // Pushes and pulls: at most one of each at a time, whatever the branch.
    bool isSync() const { return kind.kase == Kind::Case::push || kind.kase == Kind::Case::pull; }

    // Names compare under canonical equivalence, so a name typed with a
    // combining accent matches the precomposed one; none equals only none.
    static bool sameRefName(const std::optional<std::string>& a, const std::optional<std::string>& b);

    friend bool operator==(const RefOperation& a, const RefOperation& b) {
        return a.kind == b.kind && sameRefName(a.refName, b.refName) && a.phase == b.phase;
    }
};

}  // namespace nemora
