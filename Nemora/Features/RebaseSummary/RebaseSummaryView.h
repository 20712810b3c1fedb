#pragma once

#include "Core/Git/RebaseSummary.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace nemora {

class SecondaryButton;

// The sheet shown after a rebase rewrote commits: one row per range-diff
// entry (a change badge, the old and new short hashes, the subject); a
// modified entry with a patch unfolds into git's range-diff patch, its lines
// coloured by what they mean. Escape and the close button close it.
// Window-modal.
class RebaseSummaryView : public QDialog {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 360;

    RebaseSummaryView(const RebaseSummary& summary, QWidget* parent = nullptr);

    // A new summary replaces the rows, all folded.
    void setSummary(const RebaseSummary& summary);
    const RebaseSummary& summary() const { return summary_; }

    // "old → new", or the one hash there is.
    static QString hashText(const kelvane::RangeDiffEntry& entry);
    static bool isExpandable(const kelvane::RangeDiffEntry& entry);

    QLabel* subtitle() const { return subtitle_; }
    QTreeWidget* entries() const { return entries_; }

private:
    RebaseSummary summary_;
    QLabel* subtitle_;
    QTreeWidget* entries_;
    SecondaryButton* close_;
};

}  // namespace nemora
