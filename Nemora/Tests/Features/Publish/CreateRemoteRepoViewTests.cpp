// The publish form with a stub operation (a true, a false, a throw), and its
// sheet over a session: the screen state opens and closes it, and a publish
// the session refuses brings the form back to editing.
#include "Features/Publish/CreateRemoteRepoView.h"

#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Publish/CreateRemoteRepoPresenter.h"
#include "Features/Toolbar/ToolbarWorld.h"
#include "Support/NamedChild.h"
#include "Support/ManualEvent.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>

#include <gtest/gtest.h>

#include <stdexcept>

namespace create_remote_repo_view_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;

namespace {

// The operation the host hands the form, answered by the test.
struct StubPublish {
    // Every run adds one entry here and one to visibilities before it answers or throws, so a
    // refused publish is recorded like an accepted one.
    QStringList names;
    std::vector<bool> visibilities;
    // Left empty, the answer counts as false, through value_or in run().
    std::optional<bool> answer;
    bool throws = false;

    CreateRemoteRepoView::OnCreate operation() {
        // A plain lambda that forwards to run(), not a coroutine itself: what a coroutine lambda
        // captures lives in the closure and may be gone after a suspension. The captured pointer
        // means the stub has to outlive the form, so tests declare the stub first.
        return [this](QString name, bool isPrivate) { return run(this, name, isPrivate); };
    }

    // Static, with self and the arguments as parameters, so that the coroutine frame holds its own
    // copies of them.
    static QCoro::Task<bool> run(StubPublish* self, QString name, bool isPrivate) {
        self->names << name;
        self->visibilities.push_back(isPrivate);
        // Thrown inside the coroutine body, so the task stores the exception and rethrows it where
        // the form awaits the result, not at the call.
        if (self->throws) throw std::runtime_error("The name is already taken.");
        co_return self->answer.value_or(false);
    }
};

QLineEdit* nameField(const CreateRemoteRepoView& form) {
    return &nemora::testing::namedChild<QLineEdit>(form, QStringLiteral("publishName"));
}

// The red line under the inputs.
QLabel* errorLine(const CreateRemoteRepoView& form) {
    return &nemora::testing::namedChild<QLabel>(form, QStringLiteral("publishError"));
}

}  // namespace

TEST(CreateRemoteRepoViewTest, TheNameIsTrimmedOfSpacesAndTabsAndABlankNameCannotBeConfirmed) {
    const struct {
        QString typed;
        bool enabled;
        QString passed;
    } cases[] = {
        {"nemora", true, "nemora"},
        {" \tnemora \t", true, "nemora"},
        {"   ", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        StubPublish stub;
        stub.answer = false;
        CreateRemoteRepoView form(QString(), stub.operation());
        // With no default name the button starts disabled, before any text is set.
        EXPECT_FALSE(form.confirmButton()->isEnabled());
        nameField(form)->setText(c.typed);
        EXPECT_EQ(form.confirmButton()->isEnabled(), c.enabled);
        // Called directly, past the disabled button, so the blank cases show that publish() itself
        // refuses. " \tnemora \t" reaches the stub as "nemora", while "   " leaves stub.names
        // empty.
        form.publish();
        drainEvents();
        EXPECT_EQ(stub.names, c.enabled ? QStringList{c.passed} : QStringList{});
    }
}

TEST(CreateRemoteRepoViewTest, StartsWithTheDefaultNamePublicAndTheHintFollowsTheSegment) {
    StubPublish stub;
    CreateRemoteRepoView form(QStringLiteral("nemora"), stub.operation());
    form.setProvider(GitAuthProvider::gitlab);
    EXPECT_EQ(nameField(form)->text(), "nemora");
    EXPECT_TRUE(form.confirmButton()->isEnabled());
    EXPECT_FALSE(form.isPrivate());
    EXPECT_EQ(form.hint()->text(), Localized(QStringLiteral("welcome.publish.publicHint")));
    EXPECT_EQ(form.heading()->text(), Localized(QStringLiteral("welcome.publish.heading"), QStringLiteral("GitLab")));

    // Segment 1 is private; the form started on the public one. The hint has to change with the
    // switch, and the flag handed to the operation is checked after the publish below.
    form.findChild<QTabBar*>(QStringLiteral("visibilityPicker"))->setCurrentIndex(1);
    EXPECT_TRUE(form.isPrivate());
    EXPECT_EQ(form.hint()->text(), Localized(QStringLiteral("welcome.publish.privateHint")));
    stub.answer = false;
    form.publish();
    drainEvents();
    EXPECT_EQ(stub.visibilities, std::vector<bool>{true});
}

TEST(CreateRemoteRepoViewTest, WhatTheOperationAnswersDecidesWhereTheFormGoes) {
    const struct {
        const char* name;
        // Empty for the thrown case because run() throws before it reads the answer.
        std::optional<bool> answer;
        bool throws;
        bool editingAgain;
        bool dismissed;
        std::optional<QString> error;
    } cases[] = {
        // Published: the session closes the sheet, and so does the form.
        {"true", true, false, false, true, std::nullopt},
        // The operation has told the user why: back to editing, no text of ours.
        {"false", false, false, true, false, std::nullopt},
        {"thrown", std::nullopt, true, true, false, QStringLiteral("The name is already taken.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubPublish stub;
        stub.answer = c.answer;
        stub.throws = c.throws;
        CreateRemoteRepoView form(QStringLiteral("nemora"), stub.operation());
        QSignalSpy dismissed(&form, &CreateRemoteRepoView::dismissRequested);

        form.confirmButton()->click();
        drainEvents();
        // Loading and editing exclude each other. For "true", editingAgain is false: the button
        // stays loading and disabled under its publishing title even after the operation has
        // finished, and the form asks once to be dismissed.
        EXPECT_EQ(form.confirmButton()->isLoading(), !c.editingAgain);
        EXPECT_EQ(form.confirmButton()->isEnabled(), c.editingAgain);
        EXPECT_EQ(form.confirmButton()->title(),
                  c.editingAgain ? Localized(QStringLiteral("welcome.publish.confirm"))
                                 : Localized(QStringLiteral("welcome.publish.publishing")));
        EXPECT_EQ(dismissed.count(), c.dismissed ? 1 : 0);
        // The form is not shown in this test, so isVisible() would be false in all three cases;
        // isVisibleTo() tells whether the line would appear together with the form.
        EXPECT_EQ(errorLine(form)->isVisibleTo(&form), c.error.has_value());
        EXPECT_EQ(errorLine(form)->text(), c.error.value_or(QString()));
        EXPECT_EQ(nameField(form)->text(), "nemora");
    }
}

TEST(CreateRemoteRepoViewTest, WhileTheOperationRunsTheConfirmButtonRefusesASecondPublish) {
    // Gate and counter are declared before the form because the operation refers to both while it
    // is suspended.
    nemora::testing::ManualEvent gate;
    int runs = 0;
    auto operation = [&](QString, bool) -> QCoro::Task<bool> {
        ++runs;
        co_await gate.wait();
        co_return false;
    };
    CreateRemoteRepoView form(QStringLiteral("nemora"), operation);
    form.publish();
    drainEvents();
    EXPECT_FALSE(form.confirmButton()->isEnabled());
    EXPECT_TRUE(form.confirmButton()->isLoading());
    // Goes around the disabled button, so the form's own guard has to hold the count at 1 while
    // the first run still waits at the gate.
    form.publish();
    EXPECT_EQ(runs, 1);
    // Lets the first run finish with false, which returns the form to editing.
    gate.set();
    ASSERT_TRUE(processEventsUntil([&] { return !form.confirmButton()->isLoading(); }));
    EXPECT_TRUE(form.confirmButton()->isEnabled());
}

TEST(CreateRemoteRepoPresenterTest, TheScreenStateOpensTheSheetAndARefusedPublishReturnsToEditing) {
    nemora::testing::ToolbarWorld w;
    w.open();
    // The provider refuses; the router shows why.
    w.auth.createFailure = std::make_exception_ptr(std::runtime_error("name taken"));
    QWidget host;
    host.show();
    CreateRemoteRepoPresenter presenter(w.session, &host, [] { return QStringLiteral("nemora"); });
    EXPECT_EQ(presenter.sheet(), nullptr);

    // The presenter reacts within the setter: the sheet is expected on the next line, with no
    // events processed in between.
    w.session.uiState().setShowCreateRemoteRepo(true);
    ASSERT_NE(presenter.sheet(), nullptr);
    EXPECT_EQ(presenter.sheet()->windowModality(), Qt::WindowModal);
    auto* form = presenter.form();
    EXPECT_EQ(nameField(*form)->text(), "nemora");

    form->confirmButton()->click();
    // Waits for both the session's action and the form, since the form leaves its loading state
    // only after the operation's answer has come back to it.
    ASSERT_TRUE(processEventsUntil([&] { return w.actionsSettled() && !form->confirmButton()->isLoading(); }));
    EXPECT_TRUE(form->confirmButton()->isEnabled());
    EXPECT_NE(presenter.sheet(), nullptr);
    // The name reached the provider although creation failed, which shows that the refusal came
    // from there and not from the form.
    EXPECT_EQ(w.auth.createdNames, QStringList{"nemora"});
    EXPECT_EQ(w.alerts.messages().size(), 1);
    // The one alert has told the user already. The session's operation therefore ends like the
    // "false" case above, and the form adds no text of its own.
    EXPECT_FALSE(errorLine(*form)->isVisibleTo(form));
    EXPECT_EQ(errorLine(*form)->text(), QString());

    // Escape closes the sheet and clears the request.
    QTest::keyClick(nameField(*form), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return presenter.sheet() == nullptr; }));
    // Escape must reset the flag as well as close the sheet, so that setting it to true below is a
    // new request.
    EXPECT_FALSE(w.session.uiState().showCreateRemoteRepo());

    // The request going away closes an open sheet.
    w.session.uiState().setShowCreateRemoteRepo(true);
    ASSERT_NE(presenter.sheet(), nullptr);
    // A QPointer turns null when the dialog is destroyed, so the wait below proves deletion and
    // not just hiding. The earlier form pointer belongs to the first sheet and is not used from
    // here on.
    QPointer<QDialog> sheet = presenter.sheet();
    w.session.uiState().setShowCreateRemoteRepo(false);
    ASSERT_TRUE(processEventsUntil([&] { return sheet.isNull(); }));
}

}  // namespace create_remote_repo_view_tests
