#pragma once

// The toolbar over a session of the scripted engine: a repository with a
// GitHub origin (so remote operations run), the window's pending-action
// store, and a shown, active window holding the toolbar and a text field.

#include "Core/Git/RepositoryContext.h"
#include "Core/Services/GitActionHistory.h"
#include "Features/CommitList/CommitListWorld.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Toolbar/ToolbarView.h"
#include "Features/Toolbar/ToolbarViewModel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nemora::testing {

struct ToolbarWorld : CommitListWorld {
    PendingConfirmationStore store;
    std::unique_ptr<ToolbarViewModel> model;
    QMainWindow window;
    ToolbarView* toolbar = nullptr;
    QLineEdit* field = nullptr;
    int terminals = 0;

    ToolbarWorld() {
        QDir().mkpath(QString::fromStdString((path / ".git").string()));
        QFile config(QString::fromStdString((path / ".git" / "config").string()));
        if (config.open(QIODevice::WriteOnly)) config.write("[remote \"origin\"]\n\turl = https://github.com/owner/repo.git\n");
        history({"c2", "c1"});
    }

    ~ToolbarWorld() {
        processEventsUntil([this] { return actionsSettled(); });
        window.hide();
    }

    // Loads the repository, then builds and shows the toolbar.
    void open() {
        load();
        model = std::make_unique<ToolbarViewModel>(session);
        toolbar = new ToolbarView(model.get(), store, [this] { ++terminals; }, &window, clock);
        window.addToolBar(toolbar);
        field = new QLineEdit(&window);
        window.setCentralWidget(field);
        window.resize(900, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        drainEvents();
    }

    void press(const KeyboardShortcut& shortcut) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, shortcut.key, shortcut.modifiers);
    }

    // The state the toolbar shows after the turn that changed it.
    void settle() {
        drainEvents();
    }

    GitActionRecord record(const QString& name, int* undone = nullptr) {
        GitActionRecord record;
        record.name = name;
        record.undoOperation = [undone](RepositoryContext&) -> QCoro::Task<void> {
            if (undone) ++*undone;
            co_return;
        };
        record.redoOperation = [](RepositoryContext&) -> QCoro::Task<void> { co_return; };
        return record;
    }
};

}  // namespace nemora::testing
