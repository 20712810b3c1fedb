#pragma once

#include "Core/Domain/GitFile.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace nemora {

// The header label of a renamed file: the change's icon, then the old path,
// an arrow and the new file name ("docs/a.md → b.md"). Shows nothing for any
// other change.
class RenamedLabel : public QWidget {
    Q_OBJECT

public:
    explicit RenamedLabel(GitFile file, QWidget* parent = nullptr);

    void setFile(const GitFile& file);
    const GitFile& file() const { return file_; }

    // The label's text; none when the row's change is not a rename.
    static std::optional<QString> text(const GitFile& file);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GitFile file_;
};

}  // namespace nemora
