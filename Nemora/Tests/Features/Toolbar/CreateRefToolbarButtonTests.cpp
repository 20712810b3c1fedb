// The toolbar's create button and its form: the key toggles it, any part of
// the window that raises a create case opens it, a finished create clears
// only its own pending action, and over real git the branch and the
// annotated tag land where the form said.
#include "Features/Toolbar/CreateRefToolbarButton.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "Features/Refs/CreateRefView.h"
#include "Features/Toolbar/ToolbarWorld.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace create_ref_toolbar_button_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::ToolbarWorld;
using Pending = PendingConfirmationAction;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// Fills in the form and clicks create. The message field is looked up only when there is a
// message, so a branch form need not have one. If the button is still disabled after typing, the
// assertion leaves the helper before the click.
void submit(CreateRefView& form, const QString& name, const QString& message = {}) {
    nemora::testing::namedChild<QLineEdit>(form, QStringLiteral("refName")).setText(name);
    if (!message.isEmpty()) form.findChild<QLineEdit*>(QStringLiteral("messageField"))->setText(message);
    ASSERT_TRUE(form.createButton()->isEnabled());
    form.createButton()->click();
}

// Git ends its output with a newline; without it, ids and names can be compared directly.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

TEST(CreateRefToolbarButtonTest, TheKeyOpensTheBranchFormAtHeadAndClosesItAgain) {
    ToolbarWorld w;
    w.open();
    auto* button = w.toolbar->createButton();
    // ToolbarWorld::press sends the key to whichever widget has the focus, so the focus is put on
    // a toolbar button rather than in the window's text field.
    w.toolbar->findChild<ToolbarButton*>(QStringLiteral("fetchButton"))->setFocus();

    w.press(CreateRefToolbarButton::shortcut);
    ASSERT_TRUE(processEventsUntil([&] { return button->form() && button->form()->isVisible(); }));
    // The pending action carries no start point, which stands for HEAD, while the form spells it
    // out as the checked-out branch, main.
    EXPECT_EQ(w.store.value(), Pending(Pending::CreateBranch{std::nullopt}));
    EXPECT_EQ(button->form()->kind(), CreateRefKind::branch);
    EXPECT_EQ(button->form()->refText(), QStringLiteral("main"));

    // The form has the keyboard now; the same key closes it.
    w.press(CreateRefToolbarButton::shortcut);
    ASSERT_TRUE(processEventsUntil([&] { return button->form() == nullptr; }));
    EXPECT_FALSE(w.store.value().has_value());
}

TEST(CreateRefToolbarButtonTest, ACreateCaseRaisedElsewhereOpensTheMatchingFormAndAQuestionClosesIt) {
    ToolbarWorld w;
    w.open();
    auto* button = w.toolbar->createButton();

    // A commit menu's create-tag.
    w.store.pend(Pending::CreateTag{"c1"});
    // The store is changed directly here, without the button, so the form can open only because
    // the button follows the store.
    ASSERT_TRUE(processEventsUntil([&] { return button->form() != nullptr; }));
    EXPECT_EQ(button->form()->kind(), CreateRefKind::tag);
    EXPECT_EQ(button->form()->refText(), QStringLiteral("c1"));

    // Another case replaces the form: the new pending action stays.
    w.store.pend(Pending::CreateBranch{"c2"});
    // The wait looks at the kind as well: a form is already open for the tag, so a check for any
    // form could pass on the old one.
    ASSERT_TRUE(processEventsUntil([&] { return button->form() && button->form()->kind() == CreateRefKind::branch; }));
    EXPECT_EQ(button->form()->refText(), QStringLiteral("c2"));
    EXPECT_EQ(w.store.value(), Pending(Pending::CreateBranch{"c2"}));

    // A question raised meanwhile closes the form and is not cleared by it.
    w.store.pend(Pending::DeleteBranch{"old"});
    ASSERT_TRUE(processEventsUntil([&] { return button->form() == nullptr; }));
    // Gives anything the closing form left for the event loop a chance to run before checking that
    // the deletion is still pending.
    drainEvents();
    EXPECT_EQ(w.store.value(), Pending(Pending::DeleteBranch{"old"}));

    // The button replaces it with a new branch at HEAD.
    button->click();
    EXPECT_EQ(w.store.value(), Pending(Pending::CreateBranch{std::nullopt}));
}

TEST(CreateRefToolbarButtonTest, AFinishedCreateClearsOnlyACreateCaseStillPending) {
    // The second column is raised while the create is still running, and the third is what the
    // store must hold once it has finished. A pending create case is cleared even when it is not
    // the one that was submitted; a deletion is kept.
    const struct {
        const char* name;
        std::optional<Pending> raisedMeanwhile;
        std::optional<Pending> afterwards;
    } cases[] = {
        {"nothing raised", std::nullopt, std::nullopt},
        {"a deletion waits for its answer", Pending::DeleteBranch{"old"}, Pending::DeleteBranch{"old"}},
        {"another create is the create's own", Pending::CreateTag{"c1"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolbarWorld w;
        w.open();
        auto* button = w.toolbar->createButton();
        // Has to be in place before the form is submitted: the held checkout keeps the create
        // running, which leaves time to change the store in the middle of it.
        auto creating = w.fake->hold(&Protocol::checkoutBranch);

        button->click();
        ASSERT_TRUE(processEventsUntil([&] { return button->form() != nullptr; }));
        submit(*button->form(), QStringLiteral("feature"));
        // The checkout has begun but cannot finish, so the empty store and the closed form seen
        // next come from submitting, not from completion.
        creating.waitUntilEntered();
        drainEvents();
        EXPECT_EQ(button->form(), nullptr);
        EXPECT_FALSE(w.store.value().has_value());

        if (c.raisedMeanwhile) w.store.pend(*c.raisedMeanwhile);
        drainEvents();
        creating.release();
        ASSERT_TRUE(processEventsUntil([&] { return w.actionsSettled(); }));
        // Lets the work that follows completion run, since that is where a pending action could be
        // cleared.
        drainEvents();
        EXPECT_EQ(w.store.value(), c.afterwards);
        // In the last case a tag was raised during the branch create; the count stays at one, so
        // this did not run the checkout again.
        EXPECT_EQ(w.fake->callCount(&Protocol::checkoutBranch), 1);
    }
}

// Over real git.
TEST(CreateRefToolbarButtonGitTest, TheBranchAndTheAnnotatedTagLandWhereTheFormSaid) {
    nemora::testing::GitSessionWorld w;
    kelvane::testing::GitFixture& fixture = w.fixture;
    fixture.commitFile("a.txt", "one\n", "first");
    const std::string first = trimmed(fixture.gitOK({"rev-parse", "HEAD"}));
    // A second commit moves HEAD past the first, so a tag placed on HEAD instead of the requested
    // commit would show a different id.
    fixture.commitFile("a.txt", "two\n", "second");

    RepositorySession& session = w.openLoaded({}, 100);
    const auto settled = [&] { return w.actionsSettled(); };
    {
        // The block ends the life of the button, the store and the model before the session they
        // work on is shut down.
        ToolbarViewModel model(session);
        PendingConfirmationStore store;
        CreateRefToolbarButton button(&model, store);

        // A commit menu's create-tag on the first commit.
        store.pend(Pending::CreateTag{first});
        ASSERT_TRUE(processEventsUntil([&] { return button.form() != nullptr; }));
        submit(*button.form(), QStringLiteral("v1.0"), QStringLiteral("First release"));
        // Waits for the actions to settle and for the store to empty, so that git is asked after
        // the create has run.
        ASSERT_TRUE(processEventsUntil([&] { return settled() && !store.value(); }));
        // An annotated tag is an object of its own, of type "tag"; a lightweight one would answer
        // "commit" here.
        EXPECT_EQ(trimmed(fixture.gitOK({"cat-file", "-t", "v1.0"})), "tag");
        // The suffix follows the tag object to its commit. A plain rev-parse of v1.0 would give
        // the id of the tag object, which differs from the commit's.
        EXPECT_EQ(trimmed(fixture.gitOK({"rev-parse", "v1.0^{commit}"})), first);
        EXPECT_EQ(trimmed(fixture.gitOK({"tag", "-l", "--format=%(contents:subject)", "v1.0"})), "First release");

        // The button's own form: a new branch at HEAD, checked out.
        button.click();
        ASSERT_TRUE(processEventsUntil([&] { return button.form() != nullptr; }));
        submit(*button.form(), QStringLiteral("feature/login"));
        ASSERT_TRUE(processEventsUntil([&] { return settled() && !store.value(); }));
        // Prints the name of the checked-out branch, so this shows that the branch was switched to
        // and not merely created.
        EXPECT_EQ(trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})), "feature/login");
        EXPECT_EQ(trimmed(fixture.gitOK({"rev-parse", "feature/login"})), trimmed(fixture.gitOK({"rev-parse", "main"})));
        EXPECT_EQ(w.alerts.messages(), QStringList());
    }
    // Shut down explicitly, then the event loop is drained so that what the shutdown queued runs
    // while the world still exists.
    session.shutdown();
    drainEvents();
}

}  // namespace create_ref_toolbar_button_tests
