#include "App/Shell/MainViewSlots.h"

#include "App/Coordinator/RepositoryViewModels.h"
#include "Core/Services/SystemFileOpener.h"
#include "Features/WorkingTree/WorkingTreeView.h"

#include <QPalette>
#include <QWidget>

namespace nemora {

namespace {

// An empty column in the colours of the view it stands for.
QWidget* placeholder(const char* name, QPalette::ColorRole background, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setBackgroundRole(background);
    widget->setAutoFillBackground(true);
    return widget;
}

}  // namespace

MainViewSlots MainViewSlots::standard() {
    MainViewSlots views;
    // The sidebar, history, working-tree and commit views go here as they land.
    views.sidebar = [](const Context&, QWidget* parent) { return placeholder("sidebar", QPalette::Window, parent); };
    views.commitList = [](const Context&, QWidget* parent) { return placeholder("commitList", QPalette::Base, parent); };
    views.workingTree = [](const Context& context, QWidget* parent) -> QWidget* {
        RepositoryViewModels& models = context.viewModels;
        auto* opener = new SystemFileOpener(models.appSettings());
        auto* view = new WorkingTreeView(models.workingTree(), models.session(), models.appSettings(), *opener,
                                         Clock::steady(), parent);
        opener->setParent(view);
        view->setObjectName(QStringLiteral("workingTree"));
        return view;
    };
    views.commitDetail = [](const Context&, QWidget* parent) {
        return placeholder("commitDetail", QPalette::Window, parent);
    };
    return views;
}

}  // namespace nemora
