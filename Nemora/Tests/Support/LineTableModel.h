#pragma once

#include "DesignSystem/Tables/RowBackground.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <vector>

namespace nemora {

// Rows of text cells with an optional background per row: the plainest model
// a line table can show, for the tests of the table, its delegate and its
// metrics apart from any pane's own model. A background change is signalled only when the colour really
// changes, and only for that row's background.
class LineTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Row {
        QStringList cells;
        std::optional<RowBackground> background;
    };

    explicit LineTableModel(int columnCount, QObject* parent = nullptr);

    // Replaces every row (a model reset).
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

    std::optional<RowBackground> rowBackground(int row) const;
    void setRowBackground(int row, std::optional<RowBackground> background);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int columnCount_;
    std::vector<Row> rows_;
};

}  // namespace nemora
