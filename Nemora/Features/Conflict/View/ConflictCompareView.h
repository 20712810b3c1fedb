#pragma once

#include "Core/Domain/Conflict/ConflictSide.h"

#include <QWidget>

namespace nemora {

class ConflictLineTable;
class ConflictSideToggleBar;
class ConflictViewModel;
class ScrollSyncGroup;
class ScrollSyncState;

// One side's pane: its line table, with the side's toggle bar floating over
// the table's top below the editor's own top bar.
class ConflictCompareView : public QWidget {
    Q_OBJECT

public:
    // The model, state and group outlive the pane.
    ConflictCompareView(ConflictSide side, ConflictViewModel& viewModel, ScrollSyncState& scrollState,
                        ScrollSyncGroup& syncGroup, QWidget* parent = nullptr);

    ConflictSide side() const { return side_; }
    ConflictLineTable& table() const { return *table_; }

    // Height of the editor's floating top bar.
    void setTopInset(int inset);
    int topInset() const { return topInset_; }

    // Takes the model's current rows and side state.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSide();
    void layoutBar();
    int tableInset() const;

    ConflictSide side_;
    ConflictViewModel& viewModel_;
    ConflictLineTable* table_;
    ConflictSideToggleBar* toggleBar_;
    int topInset_ = 0;
};

}  // namespace nemora
