#pragma once

#include <QWidget>

namespace nemora {

// The About window's content: the application icon beside the name, the
// version and the copyright line.
class AboutNemoraView : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSize = 128;

    explicit AboutNemoraView(const QString& version, QWidget* parent = nullptr);
};

}  // namespace nemora
