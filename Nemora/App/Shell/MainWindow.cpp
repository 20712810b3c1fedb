#include "App/Shell/MainWindow.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Shell/AboutWindowPresenter.h"
#include "App/Shell/NemoraApp.h"
#include "Core/Utilities/Localized.h"
#include "Features/Shortcuts/KeyboardShortcutsView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace nemora {

MainWindow::MainWindow(AppCoordinator& coordinator, AppRootView::Dependencies dependencies, QWidget* parent)
    : QMainWindow(parent), coordinator_(coordinator), rootView_(new AppRootView(coordinator, std::move(dependencies), this)) {
    setObjectName(QStringLiteral("main"));
    setCentralWidget(rootView_);
    resize(defaultWidth, defaultHeight);
    buildMenus();
    connect(rootView_, &AppRootView::titleChanged, this, &MainWindow::updateTitle);
    connect(rootView_, &AppRootView::screenChanged, this, [this] { setToolbar(rootView_->toolbar()); });
    // A window made over a repository already open has its screen already.
    setToolbar(rootView_->toolbar());
    updateTitle();
}

// Hidden while still whole: Qt hides a shown window only after this and
// its layout are gone, and the views that react to hiding (a list dropping
// its selection, the diff rebuilding its buttons) would then make widgets
// inside a half-destroyed window.
MainWindow::~MainWindow() {
    hide();
}

void MainWindow::buildMenus() {
    // Alt+T opens the terminal, so no menu title takes T as its mnemonic.
    QMenu* file = menuBar()->addMenu(Localized(QStringLiteral("app.menu.file")));
    open_ = file->addAction(Localized(QStringLiteral("app.menu.openRepo")));
    open_->setObjectName(QStringLiteral("openAction"));
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open_, &QAction::triggered, &coordinator_, [this] { coordinator_.openRepo(); });
    clone_ = file->addAction(Localized(QStringLiteral("app.menu.cloneRepo")));
    clone_->setObjectName(QStringLiteral("cloneAction"));
    clone_->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O));
    connect(clone_, &QAction::triggered, &coordinator_, [this] { coordinator_.setIsPresentingClone(true); });
    file->addSeparator();
    openInTerminal_ = file->addAction(Localized(QStringLiteral("app.menu.openInTerminal")));
    openInTerminal_->setObjectName(QStringLiteral("openInTerminalAction"));
    openInTerminal_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
    connect(openInTerminal_, &QAction::triggered, &coordinator_, [this] { coordinator_.openInTerminal(); });
    file->addSeparator();
    settings_ = file->addAction(Localized(QStringLiteral("app.menu.settings")));
    settings_->setObjectName(QStringLiteral("settingsAction"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings_->setMenuRole(QAction::PreferencesRole);
    connect(settings_, &QAction::triggered, &coordinator_, [this] { coordinator_.openSettings(); });
    file->addSeparator();
    quit_ = file->addAction(Localized(QStringLiteral("app.menu.quit")));
    quit_->setObjectName(QStringLiteral("quitAction"));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::QuitRole);
    // Through the window's close, which ends the application with it.
    connect(quit_, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(Localized(QStringLiteral("app.menu.help")));
    shortcuts_ = help->addAction(Localized(QStringLiteral("app.menu.keyboardShortcuts")));
    shortcuts_->setObjectName(QStringLiteral("keyboardShortcutsAction"));
    connect(shortcuts_, &QAction::triggered, this, [this] { KeyboardShortcutsView::present(this); });
    about_ = help->addAction(Localized(QStringLiteral("app.menu.about"), NemoraApp::appName()));
    about_->setObjectName(QStringLiteral("aboutAction"));
    about_->setMenuRole(QAction::AboutRole);
    connect(about_, &QAction::triggered, this, [] { AboutWindowPresenter::shared().show(); });
}

void MainWindow::setToolbar(QToolBar* toolbar) {
    if (toolbar_ == toolbar) return;
    if (toolbar_) {
        removeToolBar(toolbar_);
        toolbar_->hide();
    }
    toolbar_ = toolbar;
    if (toolbar_) {
        toolbar_->setMovable(false);
        addToolBar(Qt::TopToolBarArea, toolbar_);
        toolbar_->show();
    }
}

// The one place that writes the title: screens report what it names.
void MainWindow::updateTitle() {
    QString name = rootView_->title();
    if (name.isEmpty()) name = NemoraApp::appName();
    setWindowTitle(rootView_->titleMarker() ? QString::fromUtf8(titleMarker) + name : name);
    const MainView* screen = rootView_->screen() == AppRootView::Screen::repository ? rootView_->mainView() : nullptr;
    setWindowFilePath(screen ? QString::fromStdString(screen->repositoryFolder().string()) : QString());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The Settings or About window left open does not keep the process going.
    if (event->isAccepted()) QApplication::quit();
}

}  // namespace nemora
