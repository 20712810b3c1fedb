// The diff view model over the scripted engine: which load wins, what a
// reload, a cancellation and a failure leave on screen, the image rule, the
// selection-derived flags, the working-tree refresh and what each action asks
// of the engine.
#include "Features/Diff/DiffViewModel.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Utilities/Localized.h"
#include "Features/Diff/ImageDiffView.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace diff_view_model_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::Segment;
using kelvane::WorkingTreeFile;
using LineType = DiffLine::LineType;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// The text is a single plain segment, so the row shown for it reads as the prefix and this text.
// Only type and segments are set; the other fields keep their defaults.
DiffLine line(LineType type, const std::string& text) {
    DiffLine result;
    result.type = type;
    result.segments = std::vector<Segment>{Segment{0, text, false}};
    return result;
}

// The id is what tells hunks apart after one has been removed. The header is kept as given,
// including a trailing space.
DiffHunk hunk(int id, std::string header, std::vector<DiffLine> lines) {
    DiffHunk result;
    result.id = id;
    result.header = std::move(header);
    result.lines = std::move(lines);
    return result;
}

// One hunk whose only line says `text`.
std::vector<DiffHunk> diffSaying(const std::string& text) {
    // The removed line comes first, so the unified rows read "-old" and then "+" followed by the
    // text.
    return {hunk(0, "@@ -1 +1 @@ ", {line(LineType::removed, "old"), line(LineType::added, text)})};
}

// The second argument is the staged change and the third the unstaged one. Here the staged one is
// empty, so the row exists on the unstaged side only.
GitFile unstaged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::unstaged(WorkingTreeFile(path, std::nullopt, std::move(change)));
}

// The mirror of unstaged(): the change goes in the second argument and the third is empty.
GitFile staged(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::staged(WorkingTreeFile(path, std::move(change), std::nullopt));
}

// A row of a commit. It does not carry the commit's id; the model takes that from the session's
// selection.
GitFile committed(const std::string& path, GitChangeType change = GitChangeType::modified()) {
    return GitFile::committed(CommittedFile(path, std::move(change)));
}

// The texts of the unified rows of every hunk, in order.
std::vector<std::string> shownTexts(const DiffViewModel& model) {
    std::vector<std::string> texts;
    for (const auto& hunkModel : model.hunkModels()) {
        for (const auto& row : hunkModel.unifiedDiffLines) texts.push_back(row.prefix + row.text->plainText());
    }
    return texts;
}

// The scripted session with the model under test. The model is built from the session of the base
// part, so it is created after it and destroyed before it.
struct World : nemora::testing::SessionWorld {
    DiffViewModel model{session};

    // Runs before the model is destroyed, so the session is shut down while the model still
    // exists.
    ~World() { session.shutdown(); }

    // Selecting and loading are separate here. Tests of loading alone need only load(); tests of
    // actions and flags call both, because those depend on the selected file.
    void select(const GitFile& file) { model.setSelectedFile(file); }
    void load(const std::optional<GitFile>& file) { waitForTask(model.hunksForSelectedFile(file)); }

    void touch(const std::string& relative) const {
        // Opening for writing creates the file or empties an old one, so it exists with no bytes.
        // A failure is recorded, but the test goes on.
        QFile file(folder.filePath(QString::fromStdString(relative)));
        if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << relative;
    }

    // Publishes these rows as the working tree's lists.
    void workingTree(const std::vector<WorkingTreeFile>& files) {
        // The files are keyed by path, so one path has one entry, which can hold a staged and an
        // unstaged change together.
        kelvane::WorkingTreeStatus::Files status;
        for (const auto& file : files) status.insertOrAssign(file.path(), file);
        fake->on(&Protocol::getWorkingTreeStatus).returns(kelvane::WorkingTreeStatus(std::move(status)));
        // Waits until the manager has read the scripted status. Later reads get the same status
        // until this is called again.
        waitForTask(session.context().workingTreeManager().loadWorkingTree());
    }
};

TEST(DiffViewModelTest, TheNewestSelectionWinsWhateverOrderTheLoadsEndIn) {
    World w;
    // The answer contains the path asked for, so the text on screen tells whose load was
    // published.
    w.fake->on(&Protocol::getUnstagedDiff).answers([](const WorkingTreeFile& file) { return diffSaying(file.path()); });
    auto first = w.fake->hold(&Protocol::getUnstagedDiff);
    auto second = w.fake->hold(&Protocol::getUnstagedDiff);
    // Each hold takes the next call that arrives, and the loads run on pool
    // threads: start the second load only once the first is held.
    auto loadA = w.model.hunksForSelectedFile(unstaged("a.txt"));
    ASSERT_TRUE(first.waitUntilEntered());
    auto loadB = w.model.hunksForSelectedFile(unstaged("b.txt"));
    ASSERT_TRUE(second.waitUntilEntered());

    // The newer load ends first and is shown. The older one ends afterwards and must not replace
    // it.
    second.release();
    waitForTask(std::move(loadB));
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+b.txt"}));
    first.release();
    waitForTask(std::move(loadA));
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+b.txt"})) << "the older load is dropped";
    EXPECT_TRUE(w.model.isRendered());

    // And the other way round: the older one ends first and is dropped too.
    auto third = w.fake->hold(&Protocol::getUnstagedDiff);
    auto fourth = w.fake->hold(&Protocol::getUnstagedDiff);
    auto loadC = w.model.hunksForSelectedFile(unstaged("c.txt"));
    ASSERT_TRUE(third.waitUntilEntered());
    auto loadD = w.model.hunksForSelectedFile(unstaged("d.txt"));
    ASSERT_TRUE(fourth.waitUntilEntered());
    third.release();
    waitForTask(std::move(loadC));
    // The older load has ended but its result was dropped, and d.txt has not arrived. The pane is
    // empty and not rendered: it shows neither c.txt nor the earlier b.txt.
    EXPECT_TRUE(w.model.hunkModels().empty());
    EXPECT_FALSE(w.model.isRendered());
    fourth.release();
    waitForTask(std::move(loadD));
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+d.txt"}));
    EXPECT_EQ(w.alerts.shownCount(), 0);
}

TEST(DiffViewModelTest, AReloadOfTheSameFileKeepsItsHunksUntilTheNewOnesArrive) {
    World w;
    // Two answers in order: the first load uses up "first", and the reload gets "second".
    w.fake->on(&Protocol::getUnstagedDiff).returnsOnce(diffSaying("first")).returnsOnce(diffSaying("second"));
    w.load(unstaged("a.txt"));
    int changes = 0;
    // Connected after the first load, so the counter holds only what the reload publishes.
    QObject::connect(&w.model, &DiffViewModel::hunkModelsChanged, [&] { ++changes; });
    QObject::connect(&w.model, &DiffViewModel::isRenderedChanged, [&] { ++changes; });

    auto held = w.fake->hold(&Protocol::getUnstagedDiff);
    auto reload = w.model.hunksForSelectedFile(unstaged("a.txt"));
    ASSERT_TRUE(held.waitUntilEntered());
    // The engine is still working on the reload. The old rows stay, the pane counts as rendered
    // and no signal was sent, so a refresh of an unchanged selection does not flicker.
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+first"}));
    EXPECT_TRUE(w.model.isRendered());
    EXPECT_EQ(changes, 0);
    held.release();
    waitForTask(std::move(reload));
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+second"}));

    // The same unchanged content again publishes nothing.
    changes = 0;
    // From now on each call gets the content that is already on screen.
    w.fake->on(&Protocol::getUnstagedDiff).returns(diffSaying("second"));
    w.load(unstaged("a.txt"));
    EXPECT_EQ(changes, 0);

    // The same path on the other list is another file: the pane clears first.
    w.fake->on(&Protocol::getStagedDiff).returns(diffSaying("staged"));
    // Held so that the pane can be looked at between the change of file and the arrival of the
    // staged diff.
    auto other = w.fake->hold(&Protocol::getStagedDiff);
    auto loadStaged = w.model.hunksForSelectedFile(staged("a.txt"));
    ASSERT_TRUE(other.waitUntilEntered());
    EXPECT_TRUE(w.model.hunkModels().empty());
    EXPECT_FALSE(w.model.isRendered());
    other.release();
    waitForTask(std::move(loadStaged));
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+staged"}));
}

TEST(DiffViewModelTest, ACancelledLoadChangesNothingAndShowsNothing) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(diffSaying("shown"));
    w.load(unstaged("a.txt"));

    // The load gets this token, and the test cancels through its own handle while the engine call
    // is under way.
    base::CancellationToken token;
    w.fake->on(&Protocol::getUnstagedDiff).returns(diffSaying("late"));
    auto held = w.fake->hold(&Protocol::getUnstagedDiff);
    auto reload = w.model.hunksForSelectedFile(unstaged("a.txt"), token);
    ASSERT_TRUE(held.waitUntilEntered());
    // Cancelled before the release, so the engine still answers with "late", but to a load that no
    // longer counts.
    token.cancel();
    held.release();
    waitForTask(std::move(reload));

    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+shown"}));
    EXPECT_TRUE(w.model.isRendered());
    // A cancellation is not a failure: there is no alert and no analytics event.
    EXPECT_EQ(w.alerts.alerts().size(), 0u);
    EXPECT_EQ(w.analytics.count(QStringLiteral("diff_render_failed")), 0);
}

TEST(DiffViewModelTest, AFailedLoadAlertsTracksAndLeavesAnEmptyRenderedPane) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(diffSaying("shown"));
    w.load(unstaged("a.txt"));
    // The same file is loaded again, which would keep its rows while waiting. The failure must
    // then take them away, so that an outdated diff does not stay on screen.
    w.fake->on(&Protocol::getUnstagedDiff).throws(GitError::stageFailed("a.txt"));
    w.load(unstaged("a.txt"));

    EXPECT_TRUE(w.model.hunkModels().empty());
    // Rendered although empty: the load has ended, and the pane must not look as if it were still
    // loading.
    EXPECT_TRUE(w.model.isRendered());
    EXPECT_FALSE(w.model.image().has_value());
    EXPECT_EQ(w.alerts.errorsOf<GitError>().size(), 1u);
    ASSERT_EQ(w.analytics.count(QStringLiteral("diff_render_failed")), 1);
    // The event has to say what kind of error it was. The test asks only for a text that is not
    // empty, not for a certain one.
    EXPECT_FALSE(w.analytics.events().back().properties.value(QStringLiteral("error_type"))->primitiveValue()
                     .toString()
                     .isEmpty());

    // A superseded failure still alerts and tracks, but leaves the newer result.
    w.fake->on(&Protocol::getUnstagedDiff).returns(diffSaying("newer"));
    auto failing = w.fake->hold(&Protocol::getUnstagedDiff);
    auto older = w.model.hunksForSelectedFile(unstaged("b.txt"));
    ASSERT_TRUE(failing.waitUntilEntered());
    // The hold has already taken the call for b.txt, so this load runs straight through and is the
    // newest when the older one fails.
    w.load(unstaged("c.txt"));
    failing.releaseWithError(GitError::stageFailed("b.txt"));
    waitForTask(std::move(older));
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{"-old", "+newer"}));
    // One from the failed reload and one from the superseded load.
    EXPECT_EQ(w.alerts.errorsOf<GitError>().size(), 2u);
    EXPECT_EQ(w.analytics.count(QStringLiteral("diff_render_failed")), 2);
}

TEST(DiffViewModelTest, AskTheEngineForTheRightDiffOfEachKindOfFile) {
    World w;
    // Without a selected commit there is nothing to compare, so the load ends with an empty
    // rendered pane and asks the engine nothing.
    w.load(committed("a.txt"));
    EXPECT_TRUE(w.fake->calls().empty()) << "no commit selected: no engine call";
    EXPECT_TRUE(w.model.isRendered());

    w.session.selection().setSelectedCommitId("abc123");
    w.load(committed("a.txt"));
    w.load(staged("b.txt"));
    w.load(unstaged("c.txt"));
    // Loading no file makes no call and, unlike an empty diff, leaves the pane not rendered.
    w.load(std::nullopt);
    // Each diff came back empty, so each file's mode is asked for on the same side.
    EXPECT_EQ(w.fake->callLog(),
              (std::vector<std::string>{"getFileDiff(abc123, a.txt, none)", "getModeChange(a.txt, none, abc123, false)",
                                        "getStagedDiff(b.txt)", "getModeChange(b.txt, none, none, true)",
                                        "getUnstagedDiff(c.txt)", "getModeChange(c.txt, none, none, false)"}));
    EXPECT_FALSE(w.model.isRendered());
    EXPECT_TRUE(w.model.hunkModels().empty());
}

TEST(DiffViewModelTest, PreviewsAnImageOnlyWhenTheDiffHasNoHunksAndTheFileIsOnDisk) {
    // What is on disk and in the diff, and whether a picture is then expected.
    struct Case {
        std::string path;
        bool onDisk;
        bool hasHunks;
        bool preview;
    };
    // The extension counts whatever its case, so Photo.JPEG is previewed, while a file named just
    // "png" has no extension and is not. The svg has a text diff, and hunks take precedence over a
    // picture.
    const std::vector<Case> cases{
        {"logo.png", true, false, true},    {"Photo.JPEG", true, false, true}, {"gone.gif", false, false, false},
        {"icon.svg", true, true, false},    {"notes.txt", true, false, false}, {"png", true, false, false},
    };
    for (const auto& c : cases) {
        // A new world for each case, so that neither the files on disk nor the scripted diff carry
        // over to the next.
        World w;
        if (c.onDisk) w.touch(c.path);
        if (c.hasHunks) w.fake->on(&Protocol::getUnstagedDiff).returns(diffSaying("<svg/>"));
        w.load(unstaged(c.path));
        // Holds in each case, with or without hunks or a picture, because the load has ended.
        EXPECT_TRUE(w.model.isRendered()) << c.path;
        EXPECT_EQ(w.model.image().has_value(), c.preview) << c.path;
        if (c.preview) {
            EXPECT_EQ(w.model.image()->path, c.path);
            EXPECT_EQ(w.model.image()->origin, DiffImage::Origin::workingCopy);
        }
        EXPECT_EQ(w.model.hunkModels().empty(), !c.hasHunks) << c.path;
    }
}

TEST(DiffViewModelTest, ThePreviewShowsTheVersionOfTheRowKind) {
    // An empty origin means that no picture is expected. The calls are the complete log in order,
    // so a read from the wrong side or one call too many fails the case.
    struct Case {
        GitFile file;
        std::optional<std::string> commit;
        std::optional<DiffImage::Origin> origin;
        std::vector<std::string> calls;
    };
    // Every case has a different picture on disk: only unstaged rows may show it.
    const std::vector<Case> cases{
        {unstaged("a.png"), std::nullopt, DiffImage::Origin::workingCopy, {"getUnstagedDiff(a.png)"}},
        {staged("a.png"), std::nullopt, DiffImage::Origin::index,
         {"getStagedDiff(a.png)", "readIndexStage(a.png, 0)"}},
        {committed("a.png"), std::string("c1"), DiffImage::Origin::commit,
         {"getFileDiff(c1, a.png, none)", "readBlob(c1, a.png)"}},
        {committed("a.png"), std::nullopt, std::nullopt, {}},
        // Without a picture an empty diff may still be a change of mode.
        {staged("gone.png"), std::nullopt, std::nullopt,
         {"getStagedDiff(gone.png)", "readIndexStage(gone.png, 0)", "getModeChange(gone.png, none, none, true)"}},
        {committed("gone.png"), std::string("c1"), std::nullopt,
         {"getFileDiff(c1, gone.png, none)", "readBlob(c1, gone.png)", "getModeChange(gone.png, none, c1, false)"}},
    };
    for (const auto& c : cases) {
        World w;
        w.touch("a.png");
        w.touch("gone.png");
        if (c.commit) w.session.selection().setSelectedCommitId(*c.commit);
        // Only a.png has a version in the index. gone.png exists on disk, so a preview for its
        // staged row could only come from the wrong place.
        w.fake->on(&Protocol::readIndexStage).answers([](const std::string& path, std::int64_t) {
            return path == "a.png" ? std::optional<std::string>("index") : std::nullopt;
        });
        w.fake->on(&Protocol::readBlob).answers([](const std::string&, const std::string& path) {
            // The bytes contain a zero, so a picture passed on as a C string would end after "co".
            return path == "a.png" ? std::optional<std::string>(std::string("co\0mmit", 6)) : std::nullopt;
        });
        w.load(c.file);
        const std::string label = c.file.id() + " @" + c.commit.value_or("");
        EXPECT_EQ(w.fake->callLog(), c.calls) << label;
        ASSERT_EQ(w.model.image().has_value(), c.origin.has_value()) << label;
        // Without a picture there is nothing more to compare; the calls were checked above.
        if (!c.origin) continue;
        EXPECT_EQ(w.model.image()->origin, *c.origin) << label;
        // touch() makes empty files, so the working copy's expected bytes are empty as well. There
        // the check of the origin is what tells it from the others.
        const QByteArray expected = *c.origin == DiffImage::Origin::index    ? QByteArray("index")
                                    : *c.origin == DiffImage::Origin::commit ? QByteArray("co\0mmit", 6)
                                                                             : QByteArray();
        EXPECT_EQ(w.model.image()->bytes, expected) << label;
    }
}

// A link in the working tree could lead to any file of the user's, and a
// huge picture took the memory of many: neither is read, and the pane says why
// in place of a picture.
TEST(DiffViewModelTest, ALinkOrAnOversizeFileIsNotPreviewedAndThePaneSaysWhy) {
    // One byte above the limit, the smallest size that must be refused.
    const std::uint64_t over = DiffImage::maxBytes + 1;
    const QString link = Localized(QStringLiteral("diff.image.link"));
    const QString tooLarge = Localized(QStringLiteral("diff.image.tooLarge"), QStringLiteral("50 MB"));
    // The row to load, the reason the model must give, and the text the pane must show for it.
    struct Case {
        GitFile file;
        DiffImage::Refusal refusal;
        QString notice;
    };
    const std::vector<Case> cases{
        {unstaged("link.png"), DiffImage::Refusal::link, link},
        {unstaged("huge.png"), DiffImage::Refusal::tooLarge, tooLarge},
        {staged("huge.png"), DiffImage::Refusal::tooLarge, tooLarge},
    };
    for (const auto& c : cases) {
        World w;
        w.touch("real.png");
        // The link leads to a file that exists, so a refusal comes from its being a link and not
        // from a missing target.
        std::filesystem::create_symlink(w.path / "real.png", w.path / "link.png");
        // Sparse: the size without the bytes.
        std::ofstream(w.path / "huge.png").close();
        std::filesystem::resize_file(w.path / "huge.png", over);
        // The staged row is read from the engine and not from disk, so its size has to come from
        // this answer.
        w.fake->on(&Protocol::readIndexStage).answers([over](const std::string&, std::int64_t) {
            return std::optional<std::string>(std::string(over, '\0'));
        });
        w.load(c.file);
        const std::string label = c.file.id();
        // A refused picture still has a value: it carries the reason and no bytes, which lets the
        // pane explain itself instead of staying blank.
        ASSERT_TRUE(w.model.image().has_value()) << label;
        EXPECT_EQ(w.model.image()->refusal, c.refusal) << label;
        EXPECT_TRUE(w.model.image()->bytes.isEmpty()) << label;

        ImageDiffView view;
        bool loaded = false;
        // Connected before the image is set, so the signal cannot be missed. It is sent for a
        // refused image too, which makes it the point from which the pane can be checked.
        QObject::connect(&view, &ImageDiffView::imageLoaded, [&] { loaded = true; });
        view.setImage(*w.model.image());
        ASSERT_TRUE(processEventsUntil([&] { return loaded; })) << label;
        EXPECT_FALSE(view.image().has_value()) << label;
        const auto* notice = view.findChild<QLabel*>(QStringLiteral("imageNotice"));
        ASSERT_NE(notice, nullptr);
        // The view itself is never shown, so isVisible() would be false in any case. isHidden()
        // tells whether the label was hidden on its own account.
        EXPECT_FALSE(notice->isHidden()) << label;
        EXPECT_EQ(notice->text(), c.notice) << label;
    }
}

TEST(DiffViewModelTest, AnUnreadableVersionGetsNoPreviewAndNoAlert) {
    World w;
    // The diff itself loads; only the read of the picture fails. That counts as no preview, not as
    // a failed load, so the pane is rendered and no error is shown.
    w.fake->on(&Protocol::readIndexStage).throws(GitError::getFileContentFailed("a.png", ":0"));
    w.load(staged("a.png"));
    EXPECT_TRUE(w.model.isRendered());
    EXPECT_FALSE(w.model.image().has_value());
    EXPECT_TRUE(w.alerts.errorsOf<GitError>().empty());
}

TEST(DiffViewModelTest, DerivesItsFlagsAndFileFromTheSelection) {
    World w;
    // With nothing selected the URL is the repository's folder.
    EXPECT_EQ(w.model.fileURL(), w.path);
    // The four flags expected for a row, in the order in which they are checked below.
    struct Case {
        GitFile file;
        bool staged;
        bool unstaged;
        bool committed;
        bool unchanged;
    };
    // The committed flag is true for a modified file and false for one that was added, deleted or
    // renamed. The unchanged notice is for renamed rows of the working tree, not for a renamed
    // file of a commit.
    const std::vector<Case> cases{
        {staged("a"), true, false, false, false},
        {unstaged("a"), false, true, false, false},
        {staged("a", GitChangeType::renamed("old")), true, false, false, true},
        {unstaged("a", GitChangeType::renamed("old")), false, true, false, true},
        {committed("a"), false, false, true, false},
        {committed("a", GitChangeType::added()), false, false, false, false},
        {committed("a", GitChangeType::deleted()), false, false, false, false},
        {committed("a", GitChangeType::renamed("old")), false, false, false, false},
    };
    // Each loaded with an empty diff: a renamed row then has nothing but its new name.
    for (const auto& c : cases) {
        w.select(c.file);
        // The notice also depends on the diff having arrived empty, so the row is loaded and not
        // just selected.
        w.load(c.file);
        EXPECT_EQ(w.model.isStagedSelection(), c.staged) << c.file.id();
        EXPECT_EQ(w.model.isUnstagedSelection(), c.unstaged) << c.file.id();
        EXPECT_EQ(w.model.isCommittedSelection(), c.committed) << c.file.id();
        EXPECT_EQ(w.model.shouldShowFileContentUnchanged(), c.unchanged) << c.file.id();
        EXPECT_EQ(w.model.fileURL(), w.path / "a");
    }

    w.model.trackDiffModeChanged(true);
    w.model.trackDiffModeChanged(false);
    // One event for each call, whichever mode was chosen.
    ASSERT_EQ(w.analytics.count(QStringLiteral("diff_mode_changed")), 2);
}

TEST(DiffViewModelTest, TheWorkingTreeRefreshReselectsClearsOrLeavesAlone) {
    World w;
    // a.txt is staged as added, and c.txt is conflicted on the unstaged side for the last part of
    // the test.
    w.workingTree({WorkingTreeFile("a.txt", GitChangeType::added(), std::nullopt),
                   WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted())});
    w.fake->on(&Protocol::getStagedDiff).returns(diffSaying("a"));

    // Still staged, now as a modification: reselected with the new change.
    w.select(staged("a.txt"));
    w.load(staged("a.txt"));
    w.workingTree({WorkingTreeFile("a.txt", GitChangeType::modified(), std::nullopt),
                   WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted())});
    // Clears the log of the first load, so that the count below belongs to the refresh alone.
    w.fake->clearCalls();
    waitForTask(w.model.refreshForWorkingTreeChange());
    ASSERT_TRUE(w.model.selectedFile().has_value());
    // The row was selected as added. The refresh has to take the new row from the lists and not
    // keep the old one.
    EXPECT_EQ(w.model.selectedFile()->changeType(), GitChangeType::modified());
    EXPECT_EQ(w.fake->callCount(&Protocol::getStagedDiff), 1u);
    EXPECT_TRUE(w.model.isRendered());

    // Left the staged list: cleared.
    w.workingTree({WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted())});
    waitForTask(w.model.refreshForWorkingTreeChange());
    EXPECT_FALSE(w.model.selectedFile().has_value());

    // A conflicted row and a committed file are left alone.
    for (const auto& file : {unstaged("c.txt", GitChangeType::conflicted()), committed("gone.txt")}) {
        w.select(file);
        w.fake->clearCalls();
        waitForTask(w.model.refreshForWorkingTreeChange());
        EXPECT_EQ(w.model.selectedFile(), file);
        // Leaving the selection alone includes not asking for its diff again.
        EXPECT_TRUE(w.fake->calls().empty());
    }
}

// Hunk 0: a context line, two removed and one added; hunk 1: one added line.
std::vector<DiffHunk> twoHunks() {
    // The tests name lines by their place in the hunk. In hunk 0 keep is 0, x is 1, y is 2 and z
    // is 3; in hunk 1 ctx is 0 and last is 1.
    return {hunk(0, "@@ -1,3 +1,2 @@ ",
                 {line(LineType::unchanged, "keep"), line(LineType::removed, "x"), line(LineType::removed, "y"),
                  line(LineType::added, "z")}),
            hunk(1, "@@ -9,1 +8,2 @@ ", {line(LineType::unchanged, "ctx"), line(LineType::added, "last")})};
}

TEST(DiffViewModelTest, ALineLeavesEveryPaneAtOnceAndALastChangeTakesItsHunk) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(twoHunks());
    w.select(unstaged("a.txt"));
    w.load(unstaged("a.txt"));
    // The engine is held in the first call, so no reload can come in and the rows checked below
    // are those the clicks left.
    auto stage = w.fake->hold(&Protocol::stageLine);

    // A copy of the models as loaded, so that later clicks can still name rows and hunks after the
    // model has replaced its own.
    const auto models = w.model.hunkModels();
    w.model.stageLine(models[0].unifiedDiffLines[1], models[0].hunk, AnalyticsSource::button);
    const auto& first = w.model.hunkModels()[0];
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{" keep", "-y", "+z", " ctx", "+last"}));
    // Both sides have the same number of rows after the removal, so they stay lined up.
    EXPECT_EQ(first.splitLeftLines.size(), 3u);
    EXPECT_EQ(first.splitRightLines.size(), 3u);
    for (const auto* side : {&first.splitLeftLines, &first.splitRightLines}) {
        // Index 1 was x. The rows left behind keep their own indexes: if y were renumbered from 2
        // to 1, this would fail.
        for (const auto& row : *side) EXPECT_NE(row.hunkLineIndex, 1) << "the line left both split panes";
    }

    // A placeholder has no line: nothing happens.
    w.model.stageLine(DiffLineModel::makePlaceholder(), models[1].hunk, AnalyticsSource::button);
    EXPECT_EQ(w.model.hunkModels().size(), 2u);
    // Still the one action for x; the placeholder was not queued.
    EXPECT_EQ(w.model.pendingLineCount(), 1u);

    // The only change of hunk 1: the hunk goes.
    w.model.stageLine(models[1].unifiedDiffLines[1], models[1].hunk, AnalyticsSource::button);
    // What is left of hunk 1 is its context line. A hunk without a change cannot be acted on, so
    // it is not shown.
    ASSERT_EQ(w.model.hunkModels().size(), 1u);
    EXPECT_EQ(w.model.hunkModels()[0].id(), 0);
    stage.release();
    // The second action was waiting behind the first. Both have to end before the count is back at
    // zero.
    EXPECT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));
}

// The panes hand over their own rows, which the optimistic removal replaces.
TEST(DiffViewModelTest, ALineGivenAsTheModelsOwnRowIsReadBeforeItsRowsAreReplaced) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(twoHunks());
    w.select(unstaged("a.txt"));
    w.load(unstaged("a.txt"));
    auto stage = w.fake->hold(&Protocol::stageLine);
    // Other tests pass rows from a copy of the models. Here the arguments come straight from the
    // model, so the line and its hunk must be read before the rows are rebuilt.
    w.model.stageLine(w.model.hunkModels()[0].unifiedDiffLines[1], w.model.hunkModels()[0].hunk,
                      AnalyticsSource::button);
    // Exactly x is gone. Reading index 1 after the removal could have hit another line.
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{" keep", "-y", "+z", " ctx", "+last"}));
    EXPECT_EQ(w.model.pendingLineCount(), 1u);
    stage.release();
    EXPECT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));
}

TEST(DiffViewModelTest, LineActionsRunOneAfterAnotherOnTheDiffTheLastOneLeft) {
    World w;
    const auto before = twoHunks();
    // After x is staged, the diff no longer has it; y and z stay where they were.
    auto after = before;
    after[0].header = "@@ -1,2 +1,2 @@ ";
    // Erases x at index 1, so y moves from 2 to 1 and z from 3 to 2.
    after[0].lines.erase(after[0].lines.begin() + 1);
    w.fake->on(&Protocol::getUnstagedDiff).returns(before);
    w.select(unstaged("a.txt"));
    w.load(unstaged("a.txt"));
    const auto models = w.model.hunkModels();

    auto firstCall = w.fake->hold(&Protocol::stageLine);
    w.model.stageLine(models[0].unifiedDiffLines[1], models[0].hunk, AnalyticsSource::button);
    w.model.stageLine(models[0].unifiedDiffLines[2], models[0].hunk, AnalyticsSource::button);
    ASSERT_TRUE(firstCall.waitUntilEntered());
    // Gives the second action the chance to start too early, which the count below would show.
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::stageLine), 1u) << "the second waits for the first";

    // Set before the release, because the diff is read again between the two actions and must then
    // lack x.
    w.fake->on(&Protocol::getUnstagedDiff).returns(after);
    firstCall.release();
    ASSERT_TRUE(w.fake->waitForCall(&Protocol::stageLine, 2));
    ASSERT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));
    const auto calls = w.fake->calls(&Protocol::stageLine);
    ASSERT_EQ(calls.size(), 2u);
    // The second call names y at its place in the fresh hunk (index 1, not 2).
    EXPECT_EQ(calls[0].arguments.front(), "1");
    EXPECT_EQ(calls[1].arguments.front(), "1");
    // The new header shows that the second call was made with the fresh hunk and not with the one
    // that was clicked.
    EXPECT_NE(calls[1].text().find("@@ -1,2 +1,2 @@"), std::string::npos) << calls[1].text();
    EXPECT_EQ(w.alerts.shownCount(), 0);
}

TEST(DiffViewModelTest, AQueuedLineStaysHiddenAcrossReloadsAndAVanishedOneIsDropped) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(twoHunks());
    w.select(unstaged("a.txt"));
    w.load(unstaged("a.txt"));
    const auto models = w.model.hunkModels();

    auto firstCall = w.fake->hold(&Protocol::stageLine);
    // x is now being staged, and "last" from the other hunk waits behind it.
    w.model.stageLine(models[0].unifiedDiffLines[1], models[0].hunk, AnalyticsSource::button);
    w.model.stageLine(models[1].unifiedDiffLines[1], models[1].hunk, AnalyticsSource::button);
    ASSERT_TRUE(firstCall.waitUntilEntered());
    // A reload meanwhile (say, the working-tree refresh) still lacks both lines.
    w.load(unstaged("a.txt"));
    // The engine still reports both lines, and the model leaves out those with a pending action.
    // Hunk 1 has just its context line left, so it is missing altogether.
    EXPECT_EQ(shownTexts(w.model), (std::vector<std::string>{" keep", "-y", "+z"}));

    // "last" is gone from the file before its turn comes: no call for it.
    w.fake->on(&Protocol::getUnstagedDiff).returns(std::vector<DiffHunk>{twoHunks()[0]});
    firstCall.release();
    ASSERT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));
    drainEvents();
    // The one call is for x. The lost line ends quietly, without a call and without an alert.
    EXPECT_EQ(w.fake->callCount(&Protocol::stageLine), 1u);
    EXPECT_EQ(w.alerts.shownCount(), 0);
}

TEST(DiffViewModelTest, ALineActionForAnotherSelectionMakesNoCall) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(twoHunks());
    w.select(unstaged("a.txt"));
    w.load(unstaged("a.txt"));
    const auto models = w.model.hunkModels();
    auto blocker = w.fake->hold(&Protocol::stageLine);
    w.model.stageLine(models[0].unifiedDiffLines[1], models[0].hunk, AnalyticsSource::button);
    // Queued behind the held call, so its turn comes after the selection has changed.
    w.model.stageLine(models[0].unifiedDiffLines[2], models[0].hunk, AnalyticsSource::button);
    ASSERT_TRUE(blocker.waitUntilEntered());
    // The same path but another kind of row. Staging makes no sense there, so the path alone must
    // not be enough to let the queued action run.
    w.select(committed("a.txt"));
    blocker.release();
    // The dropped action has to be counted off as well, or its line would stay pending.
    ASSERT_TRUE(processEventsUntil([&] { return w.model.pendingLineCount() == 0; }));
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::stageLine), 1u);
}

// The pane's file discard (its Ctrl+D) asks nothing, so it must be undoable:
// the file's bytes come back with the undo.
TEST(DiffViewModelTest, TheFileDiscardOfThePaneIsRecordedForUndo) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(twoHunks());
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before anything reads the file.
        std::ofstream(w.path / "a.txt") << "mine\n";
    }
    // The engine's discard leaves the file as git would; its object store
    // is played by ids that are the bytes themselves.
    w.fake->on(&Protocol::discardFile).answers([path = w.path / "a.txt"](const std::string&) {
        std::ofstream(path, std::ios::trunc) << "discarded\n";
    });
    w.fake->on(&Protocol::workingFileObjectIds)
        .answers([root = w.path](const std::vector<std::string>& paths, bool) {
            std::vector<std::string> ids;
            for (const auto& path : paths) {
                // Reads the file as it is at the time of the call. Before the discard the id is
                // "mine\n", afterwards it would be "discarded\n".
                std::ifstream in(root / path);
                ids.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            return ids;
        });
    w.fake->on(&Protocol::writeBlobToWorkingFile)
        .answers([root = w.path](const std::string& id, const std::string& path, std::uint32_t) {
            // The id is the content, so writing the id back puts the recorded bytes into the file.
            std::ofstream(root / path, std::ios::trunc) << id;
        });
    w.select(unstaged("a.txt"));
    w.load(unstaged("a.txt"));
    w.model.discardFile(AnalyticsSource::keyboardShortcut);
    auto& history = w.session.context().actionHistory();
    // The discard runs in the background; the history offers an undo once it has been recorded.
    ASSERT_TRUE(processEventsUntil([&] { return history.canUndo(); }));
    drainEvents();
    EXPECT_EQ(w.fake->callCount(&Protocol::discardFile), 1u);
    EXPECT_EQ(history.undoActionName(), QString::fromUtf8("Discard Changes in “a.txt”"));

    waitForTask(history.undo(w.session.context()));
    std::ifstream in(w.path / "a.txt");
    // The file went from "mine" to "discarded" and back. Had the ids been taken after the discard,
    // the undo would have written "discarded" and this would fail.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine\n");
}

TEST(DiffViewModelTest, FileAndHunkActionsReachTheirCallsAndReloadWhereTheyShould) {
    World w;
    w.fake->on(&Protocol::getUnstagedDiff).returns(twoHunks());
    w.fake->on(&Protocol::getStagedDiff).returns(twoHunks());
    w.fake->on(&Protocol::getFileDiff).returns(twoHunks());
    w.session.selection().setSelectedCommitId("c0ffee");

    // A row, an action on it, and what may follow: at most one write to the engine, and whether a
    // diff is asked for again.
    struct Case {
        GitFile file;
        std::function<void(DiffViewModel&)> act;
        std::string call;  // the engine's write operation; empty for none
        bool reloads;
    };
    // A first-hunk shortcut works for one kind of row and does nothing for the others. On an added
    // file of a commit the revert shortcut does nothing, while revertHunk() called directly does
    // go through. Discarding a committed file writes nothing but still reloads. Staging or
    // unstaging the whole file does not reload the diff by itself.
    const std::vector<Case> cases{
        {unstaged("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkStage(); }, "stageHunk", true},
        {staged("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkUnstage(); }, "unstageHunk", true},
        {unstaged("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkDiscard(); }, "discardHunk", true},
        {committed("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkRevert(); }, "revertHunk", false},
        {staged("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkStage(); }, "", false},
        {unstaged("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkUnstage(); }, "", false},
        {committed("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkDiscard(); }, "", false},
        {unstaged("a.txt"), [](DiffViewModel& m) { m.applyFirstHunkRevert(); }, "", false},
        {committed("a.txt", GitChangeType::added()), [](DiffViewModel& m) { m.applyFirstHunkRevert(); }, "", false},
        {committed("a.txt", GitChangeType::added()),
         [](DiffViewModel& m) { m.revertHunk(m.hunkModels()[0].hunk, AnalyticsSource::button); }, "revertHunk", false},
        {unstaged("a.txt"), [](DiffViewModel& m) { m.revertHunk(m.hunkModels()[0].hunk, AnalyticsSource::button); },
         "", false},
        {committed("a.txt"), [](DiffViewModel& m) { m.discardFile(AnalyticsSource::button); }, "", true},
        {unstaged("a.txt"), [](DiffViewModel& m) { m.discardFile(AnalyticsSource::button); }, "discardFile", true},
        {staged("a.txt"), [](DiffViewModel& m) { m.discardFile(AnalyticsSource::button); }, "discardStagedFile",
         true},
        {unstaged("a.txt"), [](DiffViewModel& m) { m.stageSelectedFile(AnalyticsSource::button); }, "stageFile",
         false},
        {staged("a.txt"), [](DiffViewModel& m) { m.unstageSelectedFile(AnalyticsSource::button); }, "unstageFile",
         false},
    };
    const std::vector<std::string> writes{"stageHunk", "unstageHunk", "discardHunk", "revertHunk",
                                          "discardFile", "discardStagedFile", "stageFile", "unstageFile"};
    const std::vector<std::string> diffs{"getUnstagedDiff", "getStagedDiff", "getFileDiff"};
    // Picks the named operations out of the engine's log in order and keeps repeats, so a write
    // made twice does not pass for one.
    auto called = [&](const std::vector<std::string>& names) {
        std::vector<std::string> seen;
        for (const auto& call : w.fake->calls()) {
            if (std::find(names.begin(), names.end(), call.operation) != names.end()) seen.push_back(call.operation);
        }
        return seen;
    };
    for (const auto& c : cases) {
        const std::string label = c.file.id() + " " + (c.call.empty() ? "nothing" : c.call);
        w.select(c.file);
        w.load(c.file);
        // Without a hunk on screen the shortcuts would have nothing to act on, and the cases that
        // expect no call would prove nothing.
        ASSERT_FALSE(w.model.hunkModels().empty()) << label;
        // The load above asked for a diff as well; cleared here, the log holds only what the
        // action causes.
        w.fake->clearCalls();
        c.act(w.model);
        // An expected call is waited for, since the actions return before the engine is reached. A
        // call that must not happen cannot be waited for, so draining the events gives it its
        // chance to appear.
        if (!c.call.empty()) {
            EXPECT_TRUE(processEventsUntil([&] { return !called(writes).empty(); })) << label;
        }
        if (c.reloads) {
            EXPECT_TRUE(processEventsUntil([&] { return !called(diffs).empty(); })) << label;
        }
        drainEvents();
        // Compared as a list, so a second write or one of another kind fails as surely as a
        // missing one.
        EXPECT_EQ(called(writes), c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << label;
        EXPECT_EQ(called(diffs).empty(), !c.reloads) << label;
        const auto hunkCalls = w.fake->calls();
        for (const auto& call : hunkCalls) {
            if (call.operation.find("Hunk") == std::string::npos) continue;
            // The other hunk begins with "@@ -9,1", so the header tells which of the two was sent.
            // Calls that are not about hunks were skipped above.
            EXPECT_EQ(call.arguments.front(), "@@ -1,3 +1,2 @@") << label << ": the first hunk";
        }
    }
}

}  // namespace

}  // namespace diff_view_model_tests
