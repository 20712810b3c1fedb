#include "App/Shell/MainViewSlots.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/SystemFileOpener.h"
#include "DesignSystem/Components/AvatarLoader.h"
#include "Features/CommitDetail/CommitView.h"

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
    views.workingTree = [](const Context&, QWidget* parent) {
        return placeholder("workingTree", QPalette::Window, parent);
    };
    views.commitDetail = [](const Context& context, QWidget* parent) -> QWidget* {
        auto& viewModels = context.viewModels;
        auto* opener = new SystemFileOpener(context.coordinator.appSettings());
        auto* view = new CommitView(viewModels.commit(), viewModels.session().selection(), *opener,
                                    &AvatarLoader::shared(), RelativeDateFormatter(), parent);
        opener->setParent(view);
        view->setObjectName(QStringLiteral("commitDetail"));
        return view;
    };
    return views;
}

}  // namespace nemora
