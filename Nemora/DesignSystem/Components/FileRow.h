#pragma once

#include "Core/Domain/GitFile.h"

#include <QWidget>

namespace nemora {

// One changed file standing alone; its tooltip is the full path.
class FileRow : public QWidget {
    Q_OBJECT

public:
    explicit FileRow(GitFile file, QWidget* parent = nullptr);

    const GitFile& file() const { return file_; }
    void setFile(const GitFile& file);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GitFile file_;
};

}  // namespace nemora
