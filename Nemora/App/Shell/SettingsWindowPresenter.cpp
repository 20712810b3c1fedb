#include "App/Shell/SettingsWindowPresenter.h"

#include "Core/Utilities/Localized.h"
#include "Features/Settings/SettingsView.h"

#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace nemora {

SettingsWindowPresenter::SettingsWindowPresenter(std::function<QWidget*(QWidget*)> makeContent, QObject* parent)
    : QObject(parent), makeContent_(std::move(makeContent)) {}

SettingsWindowPresenter::~SettingsWindowPresenter() {
    delete window_;
}

void SettingsWindowPresenter::show() {
    // A closed window waits for its deletion hidden; it is done with.
    if (window_ && !window_->isVisible()) {
        window_->deleteLater();
        window_.clear();
    }
    if (window_) {
        // The open window takes a tab requested since.
        if (auto* settings = window_->findChild<SettingsView*>()) settings->openRequested();
    } else {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("settingsWindow"));
        window->setWindowTitle(Localized(QStringLiteral("app.settings.title")));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setFixedSize(width, height);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeContent_(window));
        // The keys that close a window of its kind on the desktop.
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            auto* shortcut = new QShortcut(keys, window);
            connect(shortcut, &QShortcut::activated, window, &QWidget::close);
        }
        window_ = window;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace nemora
