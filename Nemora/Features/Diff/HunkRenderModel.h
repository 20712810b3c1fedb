#pragma once

#include "Core/Domain/Diff/DiffLineModel.h"
#include <kelvane/Diffing/DiffHunk.h>

#include <vector>

namespace nemora {

// One rendered hunk: its rows for the unified pane and for the two split
// panes, whose rows pair up index by index. The engine's hunk is kept for
// the hunk and line actions.
struct HunkRenderModel {
    kelvane::DiffHunk hunk;
    std::vector<DiffLineModel> unifiedDiffLines;
    std::vector<DiffLineModel> splitLeftLines;
    std::vector<DiffLineModel> splitRightLines;

    int id() const { return hunk.id; }

    friend bool operator==(const HunkRenderModel&, const HunkRenderModel&) = default;
};

}  // namespace nemora
