#include "Core/Services/GitActionHistory.h"

#include "Core/Utilities/EventLoopResume.h"
#include "Support/ManualEvent.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace git_action_history_tests {

using namespace nemora;
using nemora::testing::ManualEvent;
using nemora::testing::waitForTask;

namespace {

// The history only hands the repository model, unread, to the operations: any
// storage stands in for it (the type stays incomplete here).
alignas(std::max_align_t) unsigned char contextStorage[64];
RepositoryContext& fakeContext() {
    return *reinterpret_cast<RepositoryContext*>(contextStorage);
}

// Records what ran, so the tests can read the order of operations.
struct Journal {
    QStringList entries;
    bool failNext = false;
};

GitActionRecord makeRecord(const QString& name, Journal& journal, bool redoable = true) {
    GitActionRecord record;
    record.name = name;
    record.undoOperation = [name, &journal](RepositoryContext&) -> QCoro::Task<void> {
        co_await yieldToEventLoop();
        if (std::exchange(journal.failNext, false)) throw std::runtime_error("undo failed");
        journal.entries << "undo " + name;
    };
    if (redoable) {
        record.redoOperation = [name, &journal](RepositoryContext&) -> QCoro::Task<void> {
            co_await yieldToEventLoop();
            if (std::exchange(journal.failNext, false)) throw std::runtime_error("redo failed");
            journal.entries << "redo " + name;
        };
    }
    return record;
}

// The undo menu's names, newest first, read by undoing every record.
QStringList undoAll(GitActionHistory& history, RepositoryContext& context) {
    QStringList result;
    while (const auto name = history.undoActionName()) {
        result << *name;
        waitForTask(history.undo(context));
    }
    return result;
}

}  // namespace

TEST(GitActionHistoryTest, EmptyStacksDoNothing) {
    GitActionHistory history;
    RepositoryContext& context = fakeContext();
    EXPECT_NO_THROW(waitForTask(history.undo(context)));
    EXPECT_NO_THROW(waitForTask(history.redo(context)));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoActionName(), std::nullopt);
    EXPECT_EQ(history.redoActionName(), std::nullopt);
}

TEST(GitActionHistoryTest, UndoAndRedoMoveRecordsBetweenTheStacks) {
    GitActionHistory history;
    RepositoryContext& context = fakeContext();
    Journal journal;
    history.record(makeRecord("A", journal));
    history.record(makeRecord("B", journal));
    EXPECT_EQ(history.undoActionName(), QStringLiteral("B"));

    waitForTask(history.undo(context));
    waitForTask(history.undo(context));
    EXPECT_EQ(journal.entries, (QStringList{"undo B", "undo A"}));
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoActionName(), QStringLiteral("A"));  // A is redone first

    waitForTask(history.redo(context));
    EXPECT_EQ(journal.entries.last(), QStringLiteral("redo A"));
    EXPECT_EQ(history.undoActionName(), QStringLiteral("A"));
    EXPECT_EQ(history.redoActionName(), QStringLiteral("B"));  // a redo keeps further redos

    history.record(makeRecord("C", journal));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(undoAll(history, context), (QStringList{"C", "A"}));
}

TEST(GitActionHistoryTest, UndoOfARecordWithoutRedoDropsIt) {
    GitActionHistory history;
    RepositoryContext& context = fakeContext();
    Journal journal;
    history.record(makeRecord("A", journal));
    waitForTask(history.undo(context));
    history.record(makeRecord("once", journal, /*redoable=*/false));
    // Recording emptied the redo stack; undoing "once" leaves it empty.
    waitForTask(history.undo(context));
    EXPECT_EQ(journal.entries.last(), QStringLiteral("undo once"));
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.canUndo());
}

TEST(GitActionHistoryTest, FailuresPutTheRecordBackAndClearTheFlag) {
    GitActionHistory history;
    RepositoryContext& context = fakeContext();
    Journal journal;
    history.record(makeRecord("A", journal));
    history.record(makeRecord("B", journal));
    waitForTask(history.undo(context));  // B to the redo stack

    journal.failNext = true;
    EXPECT_THROW(waitForTask(history.undo(context)), std::runtime_error);
    EXPECT_EQ(history.undoActionName(), QStringLiteral("A"));
    EXPECT_EQ(history.redoActionName(), QStringLiteral("B"));
    EXPECT_FALSE(history.isPerformingUndoRedo());

    journal.failNext = true;
    EXPECT_THROW(waitForTask(history.redo(context)), std::runtime_error);
    EXPECT_EQ(history.redoActionName(), QStringLiteral("B"));
    EXPECT_FALSE(history.isPerformingUndoRedo());
    // Nothing else moved: A alone to undo, then A above B to redo.
    EXPECT_EQ(undoAll(history, context), (QStringList{"A"}));
    EXPECT_EQ(history.redoActionName(), QStringLiteral("A"));
    waitForTask(history.redo(context));
    EXPECT_EQ(history.redoActionName(), QStringLiteral("B"));
    waitForTask(history.redo(context));
    EXPECT_FALSE(history.canRedo());
}

TEST(GitActionHistoryTest, NothingIsRecordedWhileAnUndoRuns) {
    GitActionHistory history;
    RepositoryContext& context = fakeContext();
    QSignalSpy flagChanges(&history, &GitActionHistory::isPerformingUndoRedoChanged);
    ManualEvent gitFinished;
    bool flagSeenInside = false;

    // A manager operation records only while no undo or redo runs.
    auto managerCreateBranch = [&history](const QString& name) {
        if (history.isPerformingUndoRedo()) return;
        history.record(GitActionRecord{name, [](RepositoryContext&) -> QCoro::Task<void> { co_return; }, {}});
    };

    GitActionRecord deletion;
    deletion.name = "Delete Branch";
    deletion.undoOperation = [&](RepositoryContext&) -> QCoro::Task<void> {
        flagSeenInside = history.isPerformingUndoRedo();
        co_await gitFinished.wait();
        managerCreateBranch("Create Branch");
    };
    history.record(deletion);

    auto undo = history.undo(context);
    EXPECT_TRUE(history.isPerformingUndoRedo());
    gitFinished.set();
    waitForTask(std::move(undo));

    EXPECT_TRUE(flagSeenInside);
    EXPECT_FALSE(history.isPerformingUndoRedo());
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(flagChanges.count(), 2);
}

}  // namespace git_action_history_tests
