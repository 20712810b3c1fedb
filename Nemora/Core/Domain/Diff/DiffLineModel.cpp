/*
 * Builds filler rows and compares rows.
 */
#include "Core/Domain/Diff/DiffLineModel.h"

namespace nemora {

DiffLineModel DiffLineModel::makePlaceholder() {
    DiffLineModel placeholder;
    placeholder.isPlaceholder = true;
    return placeholder;
}

bool operator==(const DiffLineModel& a, const DiffLineModel& b) {
    // Two fillers match whatever their other fields hold. If only one row is a filler, the flag
    // comparison below makes them unequal.
    if (a.isPlaceholder && b.isPlaceholder) return true;
    return a.oldNum == b.oldNum && a.newNum == b.newNum && a.hunkLineIndex == b.hunkLineIndex &&
           a.isPlaceholder == b.isPlaceholder && a.prefix == b.prefix && a.text == b.text &&
           a.prefixColor == b.prefixColor && a.rowBackground == b.rowBackground;
}

}  // namespace nemora
