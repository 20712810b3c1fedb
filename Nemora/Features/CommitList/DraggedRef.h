#pragma once

#include "Features/CommitList/BranchDropOperation.h"

#include <kelvane/Models/GitRef.h>

#include <QString>

#include <optional>
#include <string>

namespace kelvane {
class RefsByCommit;
}

namespace nemora {

// The text a dragged chip carries and what a drop of text on a branch chip
// means. The text is all there is, and any program can drop text: only a
// branch or tag of this repository as loaded, or "HEAD" while detached, is
// taken; anything else is refused.
struct DraggedRef {
    static constexpr const char* tagPrefix = "refs/tags/";

    // A tag as "refs/tags/<name>", any other ref by its name.
    static QString payload(const kelvane::GitRef& ref);

    // The drop of `payload` on the chip `target`; none for a ref dropped on
    // itself or for text that names nothing loaded. `detachedHead` is HEAD's
    // commit while it is detached.
    static std::optional<BranchDropOperation> operation(const QString& payload, const kelvane::GitRef& target,
                                                        const kelvane::RefsByCommit& refs,
                                                        const std::optional<std::string>& detachedHead);
};

}  // namespace nemora
