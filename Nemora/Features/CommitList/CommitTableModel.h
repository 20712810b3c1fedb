#pragma once

#include "Features/CommitList/CommitTableRow.h"

#include <QAbstractTableModel>

#include <vector>

namespace nemora {

struct CommitTableRowsChange;

// The commit table's rows for a QTableView: the branch chips, the author
// picture (while shown) and the message. Changes arrive as the view model
// publishes them and are applied as row removals, insertions and redraws, so
// one new commit is one inserted row; only a reordering resets the model.
class CommitTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Column { branch, avatar, message };
    // The tooltip of a message is the whole body.
    static constexpr int rowHeight = 24;

    explicit CommitTableModel(QObject* parent = nullptr);

    const std::vector<CommitTableRow>& rows() const { return rows_; }
    const CommitTableRow& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    // The row of a commit id, or -1.
    int rowOf(const std::string& id) const;

    // `rows` is the list after `change`; a change that does not fit the rows
    // held (a missed publication) resets instead.
    void apply(const std::vector<CommitTableRow>& rows, const CommitTableRowsChange& change);
    void reset(const std::vector<CommitTableRow>& rows);

    void setShowsAvatars(bool shows);
    Column columnKind(int column) const;
    int columnOf(Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CommitTableRow> rows_;
    bool showsAvatars_ = false;
};

}  // namespace nemora
