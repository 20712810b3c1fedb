#pragma once

#include "Features/Diff/HunkRenderModel.h"
#include "Features/Diff/SectionedDiffTablePane.h"
#include "Features/Diff/SectionedDiffTableRow.h"

#include <QAbstractTableModel>

#include <vector>

namespace nemora {

// The rows of one diff table: per hunk a header row and its lines for the
// pane, then one padding row. A new set of hunks with as many rows as before
// swaps the content without a reset, so the view keeps its scroll position
// and only the rows in view need repainting; another row count resets.
class SectionedDiffTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SectionedDiffTableModel(SectionedDiffTablePane pane, QObject* parent = nullptr);

    SectionedDiffTablePane pane() const { return pane_; }

    struct Update {
        // The rows differ from the ones before.
        bool changed = false;
        // The row count changed, and the model was reset.
        bool reset = false;
    };
    Update updateHunks(std::vector<HunkRenderModel> hunks);

    const std::vector<HunkRenderModel>& hunkModels() const { return hunks_; }
    const std::vector<SectionedDiffTableRow>& rows() const { return rows_; }
    // Row `row`, or none outside the rows.
    const SectionedDiffTableRow* row(int row) const;
    // The line of a line row; none for other rows and outside the rows.
    const DiffLineModel* lineModel(int row) const;
    const HunkRenderModel* hunkModel(int row) const;
    int rowHeight(int row) const;
    // The widest line of the pane in display columns (tabs every eight), placeholders included.
    int maxColumns() const { return maxColumns_; }
    int column(DiffTableColumn column) const;
    DiffTableColumn columnKind(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The text a cell shows: numbers, prefix, line text, the hunk header in
    // the first column of a header row.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<SectionedDiffTableRow> makeRows(const std::vector<HunkRenderModel>& hunks) const;
    bool sameRows(const std::vector<HunkRenderModel>& hunks, const std::vector<SectionedDiffTableRow>& rows) const;

    SectionedDiffTablePane pane_;
    std::vector<DiffTableColumn> columns_;
    std::vector<HunkRenderModel> hunks_;
    std::vector<SectionedDiffTableRow> rows_;
    int maxColumns_ = 0;
};

}  // namespace nemora
