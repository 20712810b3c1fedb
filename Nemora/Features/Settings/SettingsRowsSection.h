#pragma once

#include "Features/Settings/SettingsRowModel.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace nemora {

// Label/value rows under a header, a divider between each two rows.
class SettingsRowsSection : public QWidget {
    Q_OBJECT

public:
    SettingsRowsSection(const QString& title, QWidget* parent = nullptr);

    void setRows(const QList<SettingsRowModel>& rows);
    const QList<SettingsRowModel>& rows() const { return rows_; }

private:
    QList<SettingsRowModel> rows_;
    QWidget* box_;
    QVBoxLayout* rowsLayout_;
};

}  // namespace nemora
