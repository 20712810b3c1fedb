#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace nemora {

class ConflictLineTable;
class ConflictViewModel;
class GlassBackground;
class ScrollSyncGroup;
class ScrollSyncState;

// The resolved file's pane: its line table, under a header floating at its
// top that names the pane and steps through the conflicts; the table's first
// row starts below the header.
class ConflictOutputView : public QWidget {
    Q_OBJECT

public:
    // The model, state and group outlive the pane.
    ConflictOutputView(ConflictViewModel& viewModel, ScrollSyncState& scrollState, ScrollSyncGroup& syncGroup,
                       QWidget* parent = nullptr);

    ConflictLineTable& table() const { return *table_; }

    // The conflict the navigator shows, an index into the model's hunks.
    void setCurrentConflictIndex(int index);
    // Moves the navigator by `step`, wrapping at both ends, and reports the
    // new index; nothing without conflicts.
    void navigate(int step);

    void refresh();
    // Where the table's first row starts.
    int headerHeight() const;

signals:
    // The index the navigator moved to: the host keeps it and scrolls every pane there.
    void navigated(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshNavigator();
    void layoutHeader();

    ConflictViewModel& viewModel_;
    ConflictLineTable* table_;
    GlassBackground* header_;
    GlassBackground* navigator_;
    QLabel* progress_;
    QToolButton* previous_;
    QToolButton* next_;
    int currentConflictIndex_ = 0;
};

}  // namespace nemora
