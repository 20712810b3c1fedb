// The create form offscreen: the name filter, when Create is allowed, what
// Create, Return, Cancel and Escape do, and the start points a host passes.
#include "Features/Refs/CreateRefView.h"

#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/Confirmations/PendingConfirmationAction.h"
#include "Features/Refs/RefNameRules.h"
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace create_ref_view_tests {

using namespace nemora;
using Pending = PendingConfirmationAction;

namespace {

// Owns a shown form and records what its two callbacks deliver. The callbacks capture this, so a
// Form has to stay where it was constructed.
struct Form {
    explicit Form(CreateRefKind kind = CreateRefKind::branch) {
        CreateRefView::Configuration configuration;
        configuration.kind = kind;
        configuration.branchBaseLabel = QStringLiteral("main");
        configuration.tagRef = QStringLiteral("main");
        view = std::make_unique<CreateRefView>(
            configuration, [this](const QString& name) { branches << name; },
            [this](const QString& name, const std::optional<QString>& message) {
                tags << name;
                // Pushed together with the tag name, so messages and tags share their indexes. An
                // empty optional means that no message was sent.
                messages.push_back(message);
            });
        view->show();
        // An EXPECT because the fatal ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QLineEdit* nameField() const { return &nemora::testing::namedChild<QLineEdit>(*view, QStringLiteral("refName")); }

    // Each character as a key press carrying its text, as a keyboard sends it.
    void type(const QString& text) {
        for (const QChar character : text) {
            // Key code 0 leaves the text as the only content, which also works for characters
            // without a key of their own, such as "ä".
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            // sendEvent() delivers at once, so the whole text has been handled when type()
            // returns.
            QApplication::sendEvent(nameField(), &press);
        }
    }

    std::unique_ptr<CreateRefView> view;
    QStringList branches;
    QStringList tags;
    std::vector<std::optional<QString>> messages;
};

}  // namespace

TEST(CreateRefViewTest, TypedCharactersOutsideRefNamesNeverStay) {
    Form form;
    // The name field must have the focus as soon as the form is shown, without a click.
    EXPECT_EQ(QApplication::focusWidget(), form.nameField());
    form.type(QStringLiteral("my feätur e@{x}~^:?*[\\/ok-1_2.3"));
    // Spaces, "ä", "@", braces, "~^:?*[" and the backslash drop out one by one while the rest
    // stays in order: "my feätur e" gives "myfeture", "@{x}" gives "x", and "/ok-1_2.3" passes
    // whole. Since "ä" goes too, the filter is narrower than git's own rules.
    EXPECT_EQ(form.view->name(), QStringLiteral("myfeturex/ok-1_2.3"));
}

TEST(CreateRefViewTest, CreateIsAllowedExactlyForNamesGitAccepts) {
    kelvane::testing::GitFixture git;
    // The names the form cannot tell from the characters alone.
    const char* names[] = {"main", "feature/login", "release-2.1", "a-b_c", "", "/a", "a/", "a.", "a..b",
                           "-d", "-", "a/-b", "a//b", "x.lock", "a/b.lock", "a.lock/b", "ab.lock.x", "x-lock",
                           ".a", "a/.b", "a/.", "HEAD", "HEAD/x", "x/HEAD", "foo.bar.", "a/..b", "a_", "1.0"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Git itself decides each case, so the table holds no expected values that could drift
        // from it. With --branch it also refuses names such as "-d" and "HEAD". "a.lock/b" fails
        // because the rule applies to every path component, while "ab.lock.x" passes.
        const bool gitAccepts = git.gitIn(git.root(), {"check-ref-format", "--branch", name}).exitCode == 0;
        EXPECT_EQ(RefNameRules::isValid(QString::fromLatin1(name)), gitAccepts);

        Form form;
        // Sets the whole name at once, so this case tests the rule behind the button and not the
        // typing of characters.
        form.nameField()->setText(QString::fromLatin1(name));
        EXPECT_EQ(form.view->createButton()->isEnabled(), gitAccepts);
        // Return submits only what Create would (the button's key clicks it
        // on a later turn).
        QTest::keyClick(form.nameField(), Qt::Key_Return);
        // An accepted name has a result to wait for; a refused one has none, and waiting would run
        // into the timeout.
        if (gitAccepts) {
            EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return !form.branches.isEmpty(); }));
        }
        // Gives a late or second submission the chance to arrive before the exact count is
        // checked.
        nemora::testing::drainEvents();
        EXPECT_EQ(form.branches.size(), gitAccepts ? 1 : 0);
        EXPECT_EQ(form.view->isVisible(), !gitAccepts);
    }
}

TEST(CreateRefViewTest, CreateClosesThenHandsOverTheNameAndTheTagMessage) {
    struct Case {
        CreateRefKind kind;
        QString message;
        // Compared for tags only. An empty message becomes no message, but two spaces are passed
        // on untrimmed. A branch has no message to hand over, whatever the field holds.
        std::optional<QString> sent;
    };
    const std::vector<Case> cases = {
        {CreateRefKind::tag, QString(), std::nullopt},
        {CreateRefKind::tag, QStringLiteral("  "), QStringLiteral("  ")},
        {CreateRefKind::tag, QStringLiteral("Release"), QStringLiteral("Release")},
        {CreateRefKind::branch, QStringLiteral("ignored"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Form form(c.kind);
        bool closedFirst = false;
        // Runs at the moment the form reports closing and looks at both lists: they are still
        // empty only if closing comes before the callback. Handing over the name first would leave
        // closedFirst false.
        QObject::connect(form.view.get(), &CreateRefView::closed, [&] { closedFirst = form.tags.isEmpty() && form.branches.isEmpty(); });
        form.type(QStringLiteral("v1.0"));
        // The message field exists for a branch too, so text can be put there to show that it is
        // ignored.
        form.view->findChild<QLineEdit*>(QStringLiteral("messageField"))->setText(c.message);
        EXPECT_TRUE(nemora::testing::clickThroughWindow(form.view->createButton()));
        EXPECT_FALSE(form.view->isVisible());
        EXPECT_TRUE(closedFirst);
        if (c.kind == CreateRefKind::tag) {
            EXPECT_EQ(form.tags, QStringList{QStringLiteral("v1.0")});
            // Fatal, because front() on an empty vector below would be undefined.
            ASSERT_EQ(form.messages.size(), 1u);
            EXPECT_EQ(form.messages.front(), c.sent);
            EXPECT_TRUE(form.branches.isEmpty());
        } else {
            EXPECT_EQ(form.branches, QStringList{QStringLiteral("v1.0")});
            EXPECT_TRUE(form.tags.isEmpty());
        }
    }
}

TEST(CreateRefViewTest, CancelAndEscapeCloseWithoutCreating) {
    for (const bool escape : {false, true}) {
        Form form;
        form.type(QStringLiteral("topic"));
        QSignalSpy closed(form.view.get(), &CreateRefView::closed);
        if (escape) {
            QTest::keyClick(form.nameField(), Qt::Key_Escape);
        } else {
            EXPECT_TRUE(nemora::testing::clickThroughWindow(form.view->cancelButton()));
        }
        EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return !form.view->isVisible(); }));
        // Runs what is still queued after the form is hidden, so a second closed signal or a late
        // callback would show up in the checks below.
        nemora::testing::drainEvents();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_TRUE(form.branches.isEmpty());
        EXPECT_TRUE(form.tags.isEmpty());
    }
}

TEST(CreateRefViewTest, SwitchingTheKindKeepsNameAndMessage) {
    Form form(CreateRefKind::tag);
    form.type(QStringLiteral("v2"));
    form.view->findChild<QLineEdit*>(QStringLiteral("messageField"))->setText(QStringLiteral("notes"));
    // isHidden() reads the widget's own flag and not whether it is on screen.
    EXPECT_FALSE(form.view->findChild<QLineEdit*>(QStringLiteral("messageField"))->isHidden());
    // Segment 0 is the branch and segment 1 the tag.
    form.view->findChild<QTabBar*>(QStringLiteral("kindPicker"))->setCurrentIndex(0);
    EXPECT_EQ(form.view->kind(), CreateRefKind::branch);
    // Switching to a branch hides the container around the field, so the check is made on the
    // parent.
    EXPECT_TRUE(form.view->findChild<QLineEdit*>(QStringLiteral("messageField"))->parentWidget()->isHidden());
    form.view->findChild<QTabBar*>(QStringLiteral("kindPicker"))->setCurrentIndex(1);
    EXPECT_EQ(form.view->name(), QStringLiteral("v2"));
    // The field was hidden and not rebuilt or cleared, so the text typed for the tag survives the
    // round trip.
    EXPECT_EQ(form.view->findChild<QLineEdit*>(QStringLiteral("messageField"))->text(), QStringLiteral("notes"));
}

TEST(CreateRefViewTest, TheHostPassesTheStartPointOrWhatHEADIs) {
    using Configuration = CreateRefView::Configuration;
    struct Case {
        Pending action;
        std::optional<std::string> current;
        // The two texts are the line under a branch's name, which may be absent, and the ref a tag
        // is put on, which always has a value here.
        Configuration expected;
    };
    const std::vector<Case> cases = {
        {Pending::CreateBranch{"c1"}, "main", {CreateRefKind::branch, QStringLiteral("c1"), QStringLiteral("c1")}},
        {Pending::CreateBranch{std::nullopt}, "main", {CreateRefKind::branch, QStringLiteral("main"), QStringLiteral("main")}},
        // Detached: no line under a branch's name, "HEAD" under a tag's.
        {Pending::CreateBranch{std::nullopt}, std::nullopt, {CreateRefKind::branch, std::nullopt, QStringLiteral("HEAD")}},
        {Pending::CreateTag{"v-base"}, std::nullopt, {CreateRefKind::tag, QStringLiteral("v-base"), QStringLiteral("v-base")}},
    };
    for (const Case& c : cases) {
        // A given start point wins over the current branch: "c1" with "main" checked out gives
        // "c1" twice. Without one, "main" fills both texts. With neither, the branch line is empty
        // and the tag falls back to "HEAD".
        EXPECT_EQ(CreateRefView::configuration(c.action, c.current), c.expected);
    }
    // Both callbacks are empty because this form is not submitted.
    CreateRefView detached(Configuration{CreateRefKind::branch, std::nullopt, QStringLiteral("HEAD")}, {}, {});
    EXPECT_EQ(detached.refText(), std::nullopt);
    // refText() follows the kind: the same configuration gives nothing for a branch and "HEAD" for
    // a tag, and the label has to change along with it.
    detached.setKind(CreateRefKind::tag);
    EXPECT_EQ(detached.refText(), QStringLiteral("HEAD"));
    EXPECT_EQ(detached.findChild<QLabel*>(QStringLiteral("refLabel"))->text(), QStringLiteral("HEAD"));
}

}  // namespace create_ref_view_tests
