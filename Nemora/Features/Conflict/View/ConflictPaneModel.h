#pragma once

#include "Features/Conflict/Projection/ConflictRow.h"
#include "Features/Conflict/Projection/PaneRowChange.h"

#include <QAbstractTableModel>

#include <vector>

namespace nemora {

// The rows of one conflict pane in four columns: the hunk side's checkbox,
// the line number, the marker of a chosen line and the text. Rows change by
// a reset, by a patch of one hunk's rows, or in place with the caller telling
// the views what to repaint.
class ConflictPaneModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { checkboxColumn = 0, numberColumn = 1, markerColumn = 2, textColumn = 3, columnTotal = 4 };
    enum Role : int {
        // Bool: the row carries its hunk side's checkbox.
        HasCheckboxRole = Qt::UserRole + 20,
        // Bool: that checkbox is on (the whole hunk side is chosen).
        CheckboxOnRole,
        // Bool: the marker of a chosen line shows (chosen and not under the mouse).
        MarkerShownRole,
    };

    static constexpr int rowHeight = 20;
    static constexpr int checkboxWidth = 16;
    static constexpr int numberWidth = 36;
    static constexpr int markerWidth = 24;
    static constexpr int fixedColumnsWidth = checkboxWidth + numberWidth + markerWidth;
    static constexpr int initialTextWidth = 100;

    explicit ConflictPaneModel(QObject* parent = nullptr);

    const std::vector<ConflictRow>& rows() const { return rows_; }
    const ConflictRow* row(int index) const;

    // Replaces every row (a model reset). Rows are copied only where they
    // differ: a large file's rows are not copied whole at every click.
    void reset(const std::vector<ConflictRow>& rows);
    // Takes rows that differ from the current ones only inside `change.range`
    // (the new rows of one hunk, `change.delta` more than before): inserts or
    // removes the difference at the hunk's end, then marks the hunk's rows
    // changed.
    void patch(const std::vector<ConflictRow>& rows, const PaneRowChange& change);
    // Takes rows of the same count and tells the views that every cell
    // changed; unlike a reset, the views keep their layout and repaint only
    // what is in view.
    void replaceAll(const std::vector<ConflictRow>& rows);
    // Takes rows of the same count without telling any view.
    void replaceQuietly(const std::vector<ConflictRow>& rows);

    // The row under the mouse: its marker gives way to the hover button.
    void setHoveredRow(int row) { hoveredRow_ = row; }
    // Tells the views that one row's marker cell changed.
    void markerChanged(int row);
    // Tells the views that the background of rows [first, last] changed.
    void backgroundsChanged(int first, int last);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void assign(const std::vector<ConflictRow>& rows);

    std::vector<ConflictRow> rows_;
    int hoveredRow_ = -1;
};

}  // namespace nemora
