#pragma once

#include "Features/Diff/ConflictBatchProgressArguments.h"

#include <functional>

class QWidget;

namespace nemora {

class ConflictViewModel;
class RepositorySelectionController;

// How the diff overlay makes the two conflict screens it may show: the
// conflict editor of the selected file (it may change or clear the selection)
// and the progress of a batch resolution. The host passes the real screens.
struct DiffOverlayScreens {
    std::function<QWidget*(ConflictViewModel&, RepositorySelectionController& currentFile, QWidget* parent)>
        conflictView;
    std::function<QWidget*(const ConflictBatchProgressArguments&, QWidget* parent)> batchProgressView;
};

}  // namespace nemora
