#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace nemora {

// The grouped form every settings pane is: titled sections stacked from the
// top, each a rounded box of rows.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // A new section; an empty title draws no header. Returns its row layout.
    QVBoxLayout* addSection(const QString& title);
    // A row of a label on the left and `content` on the right.
    static QBoxLayout* addLabelledRow(QVBoxLayout* section, const QString& label, QWidget* content);
    // Small secondary text under a section's rows.
    static QLabel* addFootnote(QVBoxLayout* section, const QString& text);
    // Text in the palette's secondary colour.
    static QLabel* secondaryLabel(const QString& text, QWidget* parent);
    // Ends the form: what follows the sections is empty space.
    void finish();

private:
    QVBoxLayout* layout_;
};

}  // namespace nemora
