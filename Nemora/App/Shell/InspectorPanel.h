#pragma once

#include "App/Shell/MainViewSlots.h"

#include <QWidget>

class QStackedWidget;

namespace nemora {

class RepositorySession;

// The repository screen's trailing column: the working tree while the
// session asks for it, else the selected commit, else an empty state. Its
// choice lives in the session, so it survives any rebuild of the views.
class InspectorPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 360;
    static constexpr int idealColumnWidth = 406;
    static constexpr int maximumColumnWidth = 640;

    enum class Content { workingTree, emptyState, commitDetail };

    InspectorPanel(const MainViewSlots::Context& context, const MainViewSlots& views, QWidget* parent = nullptr);

    Content content() const { return content_; }
    QWidget* currentView() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showContent();

    RepositorySession& session_;
    QStackedWidget* stack_;
    QWidget* workingTree_;
    QWidget* emptyState_;
    QWidget* commitDetail_;
    Content content_ = Content::emptyState;
};

}  // namespace nemora
