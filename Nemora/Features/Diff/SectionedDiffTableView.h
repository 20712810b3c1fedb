#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/Diff/HunkRenderModel.h"
#include "Features/Diff/SectionedDiffTableCoordinator.h"
#include "Features/Diff/SectionedDiffTablePane.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace nemora {

class FileOpening;
class HoverTableView;
class ScrollSyncGroup;

// One diff pane: the line table of the given side with its coordinator. A
// split pane joins the sync group, which keeps it in step with its peer; the
// unified pane has none.
class SectionedDiffTableView : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::vector<HunkRenderModel> hunkModels;
        std::optional<GitFile> selectedFile;
        QString filePath;
        int topInset = 0;
        SectionedDiffTableCoordinator::HunkAction discardHunk, stageHunk, unstageHunk, revertHunk;
        SectionedDiffTableCoordinator::LineAction lineAction;
    };

    SectionedDiffTableView(SectionedDiffTablePane pane, ScrollSyncGroup* syncGroup, bool showsVerticalScroller,
                           FileOpening* opener, QWidget* parent = nullptr);
    ~SectionedDiffTableView() override;

    // Same row count: no reset, the rows in view repaint and the scroll
    // position stays. Another file: the horizontal scroll goes back to the
    // left edge, the vertical one stays. Neither is passed to the peer pane.
    void update(Inputs inputs);

    SectionedDiffTablePane pane() const { return coordinator_->pane(); }
    HoverTableView& table() const { return *table_; }
    SectionedDiffTableCoordinator& coordinator() const { return *coordinator_; }

private:
    void performStructuralUpdate(const std::function<void()>& update);

    HoverTableView* table_;
    SectionedDiffTableCoordinator* coordinator_;
    QPointer<ScrollSyncGroup> syncGroup_;
};

}  // namespace nemora
