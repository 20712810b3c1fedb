/*
 * Records a jump's hunk before raising the version, so slots of jumpVersionChanged read both
 * values of the new request.
 */
#include "DesignSystem/Tables/ScrollSyncState.h"

#include "Core/Utilities/Observable.h"

namespace nemora {

ScrollSyncState::ScrollSyncState(QObject* parent) : QObject(parent) {}

void ScrollSyncState::requestJump(int hunkID) {
    if (assignIfChanged(jumpToHunkID_, hunkID)) emit jumpToHunkIDChanged();
    ++jumpVersion_;
    emit jumpVersionChanged();
}

}  // namespace nemora
