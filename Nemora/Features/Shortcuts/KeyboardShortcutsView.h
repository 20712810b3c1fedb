#pragma once

#include "DesignSystem/KeyboardShortcut.h"

#include <QDialog>
#include <QString>

#include <vector>

namespace nemora {

class SecondaryButton;

// The sheet listing the application's keyboard shortcuts in titled sections
// over three columns. It only shows them: the keys belong to the views that
// act on them; the sheet binds nothing but Escape, which closes it.
// Window-modal over its parent.
class KeyboardShortcutsView : public QDialog {
    Q_OBJECT

public:
    struct Row {
        QString titleKey;
        KeyboardShortcut keys;
    };
    struct Section {
        QString titleKey;
        std::vector<Row> rows;
    };
    using Column = std::vector<Section>;

    static constexpr int minimumWidth = 940;
    static constexpr int minimumHeight = 400;

    // The three columns, in display order.
    static const std::vector<Column>& columns();
    // A row's key text: the desktop's names ("Ctrl+Shift+F", "Esc").
    static QString keyText(const KeyboardShortcut& keys);

    explicit KeyboardShortcutsView(QWidget* parent = nullptr);

    // Makes the sheet and opens it over `parent`; deleted when closed.
    static KeyboardShortcutsView* present(QWidget* parent);


private:
    SecondaryButton* close_;
};

}  // namespace nemora
