// The window over a repository made to deceive (the hostile fixture): file
// names, commit titles, authors and ref names with bidirectional controls,
// line breaks and markup, and a remote whose errors carry markup. Every list
// draws each such name on one line with its controls written out, every
// tooltip and the alert show markup as written, and nothing reads a file or
// opens a link.
#include "App/Shell/MainWindow.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/MainView.h"
#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Clone/CloneDialog.h"
#include "Features/CommitDetail/CommitHeader.h"
#include "Features/Conflict/Batch/ConflictBatchFileListModel.h"
#include "Features/Confirmations/PendingConfirmationAction.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/WorkingTree/FileListModel.h"
#include <kelvane/GitRepository/GitRepository.h>
#include "Support/NamedChild.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/PaintedText.h"
#include "Support/ShownToolTip.h"
#include "Support/WindowClick.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <type_traits>
#include <thread>

namespace hostile_text_window_tests {

using namespace nemora;
using nemora::fixtures::FixtureKind;
using nemora::fixtures::FixtureRepository;
using nemora::testing::CoordinatorWorld;
using nemora::testing::clickThroughWindow;
using nemora::testing::hasRawControls;
using nemora::testing::paintedLine;
using nemora::testing::processEventsUntil;
using nemora::testing::shownToolTip;
using nemora::testing::waitForTask;
using nemora::testing::withoutSpaces;

namespace {

// Opens the main window over a fixture repository full of misleading names and compares what is
// painted, shown as a tooltip or put in a label with the characters git holds. The repository is
// made once and shared by the tests, while each test gets its own window, loaded in SetUp() before
// the body runs. The helpers find the visible views by the type of their model, walk their rows
// and read back the text painted for each. Since loading happens in the background, tests change
// the selection and then poll until the expected content is on screen. The expected escapes, such
// as a backslash followed by u202E, are ordinary visible characters, unlike the raw control in
// this constant.
const QString rlo = QStringLiteral("\u202E");

// Records every address the desktop would have opened.
class LinkRecorder : public QObject {
    Q_OBJECT

public:
    // Qt calls the handler by the slot's name, so "open" must match the public slot below, and the
    // class needs its moc output included at the end of the file.
    LinkRecorder() {
        for (const char* scheme : {"http", "https", "file", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
        }
    }
    // The handlers belong to the whole process, so they are taken back before this object goes;
    // otherwise later tests would still have their links sent here.
    ~LinkRecorder() override {
        for (const char* scheme : {"http", "https", "file", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Hovers `index` of `view` as the mouse does and returns the tooltip on screen.
QString hoverToolTip(QAbstractItemView* view, const QModelIndex& index) {
    QToolTip::hideText();
    const QPoint at = view->visualRect(index).center();
    QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    // Sent rather than posted, so the view's whole handling of the hover takes place inside this
    // call. The named pipe test depends on that when it times the hover.
    QCoreApplication::sendEvent(view->viewport(), &hover);
    return QToolTip::text();
}

// The full-width band of the row of `index`.
QRect rowBand(QAbstractItemView* view, const QModelIndex& index) {
    // An item's own rectangle may cover just its column or start after a tree's indentation; the
    // band takes in whatever else the row paints beside it.
    QRect band = view->visualRect(index);
    band.setLeft(0);
    band.setRight(view->viewport()->width());
    return band;
}

// The lists on screen over a `Model`; the history's table only, not the
// pop-ups made over its model.
template <typename Model>
std::vector<QAbstractItemView*> viewsOver(QWidget* root) {
    std::vector<QAbstractItemView*> views;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        // A view counts only if its model is itself a Model; one that sits on a proxy model is
        // passed over. Callers can therefore cast the model of a returned view without checking it
        // again.
        if (!view->isVisible() || !qobject_cast<Model*>(view->model())) continue;
        if (std::is_same_v<Model, CommitTableModel> && !view->inherits("nemora::CommitTableView")) continue;
        views.push_back(view);
    }
    return views;
}

// Every row of the views whose text carries one of `escapes` is painted on
// one baseline, without a raw control, with the escape visible. Returns how
// many rows were checked.
int expectOneLineRows(const std::vector<QAbstractItemView*>& views, const QStringList& escapes, int column = 0) {
    // Counts matches of a row with an escape, so a row whose text holds two of the escapes adds
    // two. Callers compare the number with a minimum or with a known total, so that a walk that
    // meets no such row cannot pass unnoticed.
    int checked = 0;
    for (QAbstractItemView* view : views) {
        QAbstractItemModel* model = view->model();
        // A stack of rows still to visit. Taking a row off it adds that row's children, so trees
        // are covered at any depth, while a flat list simply adds none.
        std::vector<QModelIndex> pending;
        for (int row = 0; row < model->rowCount(); ++row) pending.push_back(model->index(row, column));
        while (!pending.empty()) {
            const QModelIndex index = pending.back();
            pending.pop_back();
            for (int row = 0; row < model->rowCount(index); ++row) pending.push_back(model->index(row, column, index));
            const QString text = index.data(Qt::DisplayRole).toString();
            // Asked of each row visited, whether or not it carries one of the escapes.
            EXPECT_FALSE(hasRawControls(text)) << text.toStdString();
            for (const QString& escape : escapes) {
                if (!text.contains(escape)) continue;
                // A row outside the viewport is not painted, so it is brought into view before its
                // band is read.
                view->scrollTo(index);
                const auto line = paintedLine(view->viewport(), rowBand(view, index));
                EXPECT_TRUE(line.oneBaseline) << line.text.toStdString();
                EXPECT_FALSE(hasRawControls(line.text)) << line.text.toStdString();
                // The model's text alone is not enough, as a delegate could still drop or cut the
                // escape when it paints the row.
                EXPECT_TRUE(line.text.contains(escape)) << line.text.toStdString() << " for " << text.toStdString();
                ++checked;
            }
        }
    }
    return checked;
}

}  // namespace

class HostileTextWindowTest : public ::testing::Test {
protected:
    // Building the repository is shared by the whole suite, so changes a test makes in its working
    // tree stay there for the tests that run later.
    static void SetUpTestSuite() {
        scratch = new QTemporaryDir;
        fixture = new FixtureRepository(
            FixtureRepository::create(FixtureKind::hostile, QDir(scratch->path()).filePath("hostile").toStdString()));
    }
    static void TearDownTestSuite() {
        // The repository lies inside the scratch folder, so its object goes before the folder is
        // removed.
        delete fixture;
        delete scratch;
    }

    // Selects the workspace and waits for the repository screen before it builds the window. A
    // failed assertion here keeps the test body from running, so bodies may rely on a main view, a
    // file list and a loaded history.
    void SetUp() override {
        coordinator = &w.makeGitCoordinator();
        w.workspaceService->addOrSelectWorkspace(
            QUrl::fromLocalFile(QString::fromStdString(fixture->repository().string())));
        coordinator->selectWorkspace(*w.workspaceService->currentWorkspace());
        ASSERT_TRUE(processEventsUntil([&] { return coordinator->route() == AppCoordinator::Route::repository; }));
        AppRootView::Dependencies root;
        root.defaults = &w.defaults;
        root.launchOnShow = false;
        window = std::make_unique<MainWindow>(*coordinator, std::move(root));
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(processEventsUntil([&] { return window->rootView().mainView() != nullptr; }));
        // The working tree's lists, as its row in the history opens them.
        session().selection().showWorkingTreeIfNeeded();
        // The working tree's lists and the history are loaded.
        ASSERT_TRUE(processEventsUntil([&] {
            // The emptiness tests come first because front() must not be called on an empty
            // vector. More than five rows means that the history has really loaded, not just that
            // its table exists.
            return !viewsOver<FileListModel>(window.get()).empty() &&
                   !viewsOver<CommitTableModel>(window.get()).empty() &&
                   viewsOver<CommitTableModel>(window.get()).front()->model()->rowCount() > 5;
        })) << viewsOver<FileListModel>(window.get()).size() << " file lists, "
            << window->findChildren<CommitTableModel*>().size() << " histories, "
            << viewsOver<CommitTableModel>(window.get()).size() << " shown, "
            << (window->findChildren<CommitTableModel*>().empty() ? -1 : window->findChildren<CommitTableModel*>().front()->rowCount()) << " rows";
    }

    // Dereferences the coordinator's current session, so it may be called only once SetUp() has
    // reached the repository route.
    RepositorySession& session() const { return *coordinator->currentSession(); }

    // Turns a name such as HEAD~1 into a full id, cutting the line break that rev-parse prints
    // after it. It only starts the selection; the caller has to wait until the detail shows the
    // new commit.
    void selectCommit(const std::string& revision) {
        const std::string id = fixture->git({"rev-parse", revision});
        session().selection().selectCommit(id.substr(0, id.find('\n')));
    }

    static QTemporaryDir* scratch;
    static FixtureRepository* fixture;
    CoordinatorWorld w;
    AppCoordinator* coordinator = nullptr;
    // Declared after the world, so it is destroyed before it. The window holds references into the
    // world's coordinator and defaults and must not outlive them.
    std::unique_ptr<MainWindow> window;
};

QTemporaryDir* HostileTextWindowTest::scratch = nullptr;
FixtureRepository* HostileTextWindowTest::fixture = nullptr;

TEST_F(HostileTextWindowTest, EveryListDrawsNamesOnOneLineWithTheirControlsVisible) {
    const QStringList escapes{QStringLiteral("\\u202E"), QStringLiteral("\\n"), QStringLiteral("\\u2067")};
    {
        SCOPED_TRACE("working tree");
        EXPECT_GE(expectOneLineRows(viewsOver<FileListModel>(window.get()), escapes), 3);
    }
    {
        SCOPED_TRACE("history titles");
        auto views = viewsOver<CommitTableModel>(window.get());
        ASSERT_EQ(views.size(), 1u);
        auto* model = static_cast<CommitTableModel*>(views.front()->model());
        // Titles have a column of their own, so the default column 0 would read something else.
        EXPECT_GE(expectOneLineRows(views, escapes, model->columnOf(CommitTableModel::Column::message)), 1);
    }
    {
        SCOPED_TRACE("sidebar refs");
        auto views = viewsOver<SidebarTreeModel>(window.get());
        ASSERT_EQ(views.size(), 1u);
        // Rows under a collapsed folder are not painted, so the tree is opened first and its
        // layout given a turn of the event loop.
        static_cast<QTreeView*>(views.front())->expandAll();
        QCoreApplication::processEvents();
        EXPECT_GE(expectOneLineRows(views, escapes), 1);
    }
    {
        SCOPED_TRACE("commit detail");
        selectCommit("HEAD~1");
        CommitHeader* header = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // Looked up afresh on each poll, because the header may not exist until the commit's
            // detail is shown.
            header = window->findChild<CommitHeader*>();
            return header && header->isVisible() &&
                   header->findChild<QLabel*>(QStringLiteral("authorLabel"))->text().contains(QStringLiteral("Eve"));
        }));
        // Left raw, the override would turn the letters after it around, and "gnp.exe" would read
        // as "exe.png". Written out, the real ending stays visible.
        EXPECT_EQ(header->findChild<QLabel*>(QStringLiteral("authorLabel"))->text(),
                  QStringLiteral("Eve\\u202Egnp.exe"));
        const auto author = paintedLine(header->findChild<QLabel*>(QStringLiteral("authorLabel")),
                                        header->findChild<QLabel*>(QStringLiteral("authorLabel"))->rect());
        EXPECT_EQ(author.text, QStringLiteral("Eve\\u202Egnp.exe"));
        ASSERT_TRUE(processEventsUntil([&] {
            for (QAbstractItemView* view : viewsOver<FileListModel>(window.get())) {
                // Four rows are what tells the commit's file list apart from others that may still
                // be on screen.
                if (view->model()->rowCount() == 4) return true;
            }
            return false;
        }));
        EXPECT_GE(expectOneLineRows(viewsOver<FileListModel>(window.get()), escapes), 2);
    }
    {
        SCOPED_TRACE("diff header");
        selectCommit("HEAD~1");
        std::optional<GitFile> picked;
        for (QAbstractItemView* list : viewsOver<FileListModel>(window.get())) {
            for (const GitFile& file : static_cast<FileListModel*>(list->model())->files()) {
                // The path kept by the model is the raw one and starts with the control itself;
                // only its display text is escaped. Comparing with the written form would find
                // nothing here.
                if (QString::fromStdString(file.path()).startsWith(rlo)) picked = file;
            }
        }
        ASSERT_TRUE(picked);
        session().selection().setSelectedFile(*picked);
        FileRow* row = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            // The diff's header row comes up after the file is selected, so the poll looks for a
            // visible row whose own file has the raw name.
            for (FileRow* shown : window->findChildren<FileRow*>()) {
                if (shown->isVisible() && QString::fromStdString(shown->file().path()).startsWith(rlo)) row = shown;
            }
            return row != nullptr;
        }));
        const auto line = paintedLine(row, row->rect());
        EXPECT_TRUE(line.oneBaseline);
        // The whole painted text must equal the escaped name. With the control left raw, "txt.exe"
        // would be seen as "exe.txt".
        EXPECT_EQ(line.text, QStringLiteral("\\u202Etxt.exe"));
    }
}

TEST_F(HostileTextWindowTest, LookAlikeNamesAreDrawnWithTheirInvisibleCharactersWritten) {
    // One file and one branch per character the fixture hides in "README.md" and "main".
    const QStringList escapes{"\\u200B", "\\u200C", "\\u200D", "\\u2060", "\\u2061", "\\u2062",
                              "\\u2063", "\\u2064", "\\uFEFF", "\\u00AD", "\\u180E", "\\U000E0041"};
    // Every row's painted line, across the views.
    const auto drawnRows = [](const std::vector<QAbstractItemView*>& views) {
        // Walks the rows like the helper above but hands back the painted text of column 0, so
        // that many escapes can be looked up after a single pass.
        QStringList drawn;
        for (QAbstractItemView* view : views) {
            std::vector<QModelIndex> pending;
            for (int row = 0; row < view->model()->rowCount(); ++row) pending.push_back(view->model()->index(row, 0));
            while (!pending.empty()) {
                const QModelIndex index = pending.back();
                pending.pop_back();
                for (int row = 0; row < view->model()->rowCount(index); ++row) {
                    pending.push_back(view->model()->index(row, 0, index));
                }
                // Only rows inside the viewport are painted, so each is scrolled to just before it
                // is read.
                view->scrollTo(index);
                drawn << paintedLine(view->viewport(), rowBand(view, index)).text;
            }
        }
        return drawn;
    };
    const QStringList files = drawnRows(viewsOver<FileListModel>(window.get()));
    auto sidebar = viewsOver<SidebarTreeModel>(window.get());
    ASSERT_EQ(sidebar.size(), 1u);
    // Branches may lie inside collapsed folders, which would leave them out of the painted rows.
    static_cast<QTreeView*>(sidebar.front())->expandAll();
    QCoreApplication::processEvents();
    const QStringList branches = drawnRows(sidebar);
    for (const QString& escape : escapes) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString& line) {
            return line.contains(QStringLiteral("README") + escape + QStringLiteral(".md"));
        })) << escape.toStdString() << " in " << files.join(" | ").toStdString();
        EXPECT_TRUE(std::any_of(branches.begin(), branches.end(), [&](const QString& line) {
            return line.contains(QStringLiteral("ma") + escape + QStringLiteral("in"));
        }))
            << escape.toStdString() << " in " << branches.join(" | ").toStdString();
    }
}

TEST_F(HostileTextWindowTest, AHugeSubjectAndAHugePathStayInsideTheDetailPane) {
    // git ends its output with a line break, which trimmed() removes so that the length below
    // counts the subject alone.
    const QString subject = QString::fromStdString(fixture->git({"log", "-1", "--format=%s", "long-names"})).trimmed();
    // Guards the fixture: with a shorter subject the checks on cutting it would prove little.
    ASSERT_EQ(subject.size(), 100000);
    selectCommit("long-names");
    CommitHeader* header = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        header = window->findChild<CommitHeader*>();
        return header && header->isVisible() && header->titleLabel()->text().startsWith(QStringLiteral("subject-"));
    }));
    QLabel* title = header->titleLabel();
    // A few lines, each within the pane, the last cut short; the whole subject in the tooltip.
    EXPECT_LE(title->text().count(QLatin1Char('\n')), 2);
    // U+2026 is the ellipsis that marks the cut.
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().right(40).toStdString();
    // The label's text already holds its line breaks, so each line can be measured alone against
    // the width left inside the margins.
    for (const QString& line : title->text().split(QLatin1Char('\n'))) {
        EXPECT_LE(title->fontMetrics().horizontalAdvance(line), title->contentsRect().width());
    }
    EXPECT_LE(title->height(), header->height());
    // Compares what the tooltip would show rather than its source, which may be escaped so that
    // markup stays plain.
    EXPECT_EQ(shownToolTip(title->toolTip()), subject);

    QAbstractItemView* list = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QAbstractItemView* view : viewsOver<FileListModel>(window.get())) {
            // This commit's list is known by its single row and the end of its name.
            if (view->model()->rowCount() == 1 &&
                view->model()->index(0, 0).data(Qt::DisplayRole).toString().endsWith(QStringLiteral("file.txt"))) {
                list = view;
            }
        }
        return list != nullptr;
    }));
    const QModelIndex row = list->model()->index(0, 0);
    const QString path = QString::fromStdString(static_cast<FileListModel*>(list->model())->file(0)->path());
    ASSERT_GT(path.size(), 3700);
    // A maximum of 0 means that the list cannot be scrolled sideways, so the long path has not
    // widened it.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(list->visualRect(row).width(), list->viewport()->width());
    const auto drawn = paintedLine(list->viewport(), rowBand(list, row));
    EXPECT_TRUE(drawn.text.contains(QChar(0x2026))) << drawn.text.size();
    // The cut has to leave the file's own name readable, so it may fall in the folders before it
    // but not at the end.
    EXPECT_TRUE(drawn.text.contains(QStringLiteral("file.txt"))) << drawn.text.right(40).toStdString();
    EXPECT_EQ(shownToolTip(hoverToolTip(list, row)), path);
}

TEST_F(HostileTextWindowTest, TooltipsAndTheCommitHeaderShowMarkupAsWritten) {
    // The history's tooltip is the raw body: an image of /dev/zero would read
    // until memory runs out.
    auto* history = viewsOver<CommitTableModel>(window.get()).front();
    auto* model = static_cast<CommitTableModel*>(history->model());
    bool hovered = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, model->columnOf(CommitTableModel::Column::message));
        // Only the commit with markup in its title is hovered; the flag set below makes the test
        // fail if no row matches, as the loop alone would then pass.
        if (!index.data(Qt::DisplayRole).toString().startsWith(QStringLiteral("<h1>release</h1>"))) continue;
        const QString body = QString::fromStdString(model->row(index.row()).commit->body);
        EXPECT_TRUE(body.startsWith(QStringLiteral("<img src='/dev/zero'>"))) << body.toStdString();
        // The tooltip keeps the body's line breaks as breaks and writes out the other controls.
        // File names below use the default form, in which a break is written out as well.
        EXPECT_EQ(shownToolTip(hoverToolTip(history, index)), visibleText(body, LineBreaks::keep));
        hovered = true;
    }
    EXPECT_TRUE(hovered);

    int paths = 0;
    for (QAbstractItemView* list : viewsOver<FileListModel>(window.get())) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const auto* file = static_cast<FileListModel*>(list->model())->file(row);
            EXPECT_EQ(shownToolTip(hoverToolTip(list, index)), visibleText(QString::fromStdString(file->path())));
            // Counted so that empty lists cannot pass for correct tooltips.
            ++paths;
        }
    }
    EXPECT_GE(paths, 3);

    selectCommit("HEAD~1");
    CommitHeader* header = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        header = window->findChild<CommitHeader*>();
        return header && header->isVisible() && header->titleLabel()->text().startsWith(QStringLiteral("<h1>"));
    }));
    const QString title = QStringLiteral("<h1>release</h1> & <a href='https://example.com'>click here</a>");
    QLabel* titleLabel = header->titleLabel();
    // Wrapped over its lines, maybe cut at its end, but the characters as written.
    const auto withoutBreaks = [](QString text) {
        // Wrapping can put a break where a space was, so both are dropped from the two sides
        // before they are compared.
        return text.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
    };
    QString shown = withoutBreaks(titleLabel->text());
    // A cut title ends in an ellipsis that is not part of the original. Without it, what is left
    // must be the beginning of the title.
    if (shown.endsWith(QChar(0x2026))) shown.chop(1);
    EXPECT_TRUE(withoutBreaks(title).startsWith(shown)) << titleLabel->text().toStdString();
    // Shortened, it gives the whole title as written in its tooltip; else it shows it all.
    if (titleLabel->toolTip().isEmpty()) {
        EXPECT_EQ(withoutBreaks(titleLabel->text()), withoutBreaks(title));
    } else {
        EXPECT_EQ(shownToolTip(titleLabel->toolTip()), title);
    }
    EXPECT_EQ(header->titleLabel()->textFormat(), Qt::PlainText);
    // The address contains entities as plain characters. A tooltip that decoded them as markup
    // would show eve&<b>@example.com instead.
    EXPECT_EQ(shownToolTip(header->findChild<QLabel*>(QStringLiteral("authorLabel"))->toolTip()),
              QStringLiteral("eve&amp;&lt;b&gt;@example.com"));

    // "Ann &lt;b&gt; R&amp;D" is a name, not markup.
    selectCommit("HEAD");
    ASSERT_TRUE(processEventsUntil([&] {
        // The header still shows the commit chosen before, so the wait is for the new author's
        // name.
        return header->findChild<QLabel*>(QStringLiteral("authorLabel"))->text().startsWith(QStringLiteral("Ann"));
    }));
    const auto ann = paintedLine(header->findChild<QLabel*>(QStringLiteral("authorLabel")),
                                 header->findChild<QLabel*>(QStringLiteral("authorLabel"))->rect());
    // The painted line comes back without spaces, so they are removed from the expected name too.
    // Read as markup, the name would have become "Ann <b> R&D".
    EXPECT_EQ(ann.text, withoutSpaces(QStringLiteral("Ann &lt;b&gt; R&amp;D")));
}

TEST_F(HostileTextWindowTest, TheAlertShowsWhatTheRemotePrintedAsWrittenAndOpensNoLink) {
    // Set up before the alert appears, so that a link opened at any later point in the test is
    // caught.
    LinkRecorder links;
    // The remote's hook answers with a link and an image on its error output.
    EXPECT_FALSE(waitForTask(session().actions().deleteRemoteBranch("hostile/main", std::nullopt,
                                                                     AnalyticsSource::button)));
    PlainMessageBox* alert = window->rootView().alert();
    ASSERT_TRUE(processEventsUntil([&] { return alert->isVisible(); }));
    const QString written =
        QStringLiteral("<a href='https://example.com/login'>Permission denied: click here to sign in again</a>");
    EXPECT_TRUE(w.alerts->message().contains(written)) << w.alerts->message().toStdString();
    // This is the object name that Qt itself gives the informative text's label in a message box.
    auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(informative);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_FALSE(informative->openExternalLinks());
    EXPECT_TRUE(informative->text().contains(written));
    const auto painted = nemora::testing::paintedItems(informative);
    QString shown;
    // Wrapped text is painted in several pieces, so they are joined without spaces before the
    // search.
    for (const auto& item : painted) shown += withoutSpaces(item.text);
    EXPECT_TRUE(shown.contains(withoutSpaces(written))) << shown.toStdString();
    // A QLabel guesses its format from the text by default and would take a tag for markup, so
    // plain text must have been set on every label of the alert.
    for (QLabel* label : alert->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The click goes through the window to the label's text, as a user would follow the link if it
    // were one.
    EXPECT_TRUE(clickThroughWindow(informative));
    QCoreApplication::processEvents();
    EXPECT_EQ(links.opened, QList<QUrl>());
    // Closes the alert before the window behind it is torn down.
    alert->done(0);
}

TEST_F(HostileTextWindowTest, TheCloneFormShowsGitsErrorAsWritten) {
    window->findChild<QAction*>(QStringLiteral("cloneAction"))->trigger();
    auto* sheet = nemora::testing::shownChild<CloneDialog>(&window->rootView(), QStringLiteral("cloneSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    CloneView& form = *sheet->form();
    // The markup characters are allowed in a file name, and nothing exists at this path, so git
    // fails and repeats the name in its error.
    const QString address = QDir(scratch->path()).filePath(QStringLiteral("<b>missing</b> & <i>gone</i>.git"));
    form.urlField()->setText(address);
    form.setDestination(QDir(scratch->path()).filePath(QStringLiteral("clones")));
    // The destination folder is made so that the missing source is what the clone fails on.
    QDir().mkpath(QDir(scratch->path()).filePath(QStringLiteral("clones")));
    // Clicked through the window, so the button has to be enabled and reachable for the clone to
    // begin.
    ASSERT_TRUE(clickThroughWindow(form.findChild<PrimaryButton*>(QStringLiteral("cloneButton"))));
    QLabel* error = &nemora::testing::namedChild<QLabel>(form, QStringLiteral("cloneError"));
    ASSERT_TRUE(processEventsUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_TRUE(error->text().contains(QStringLiteral("<b>missing</b> & <i>gone</i>.git"))) << error->text().toStdString();
}

TEST_F(HostileTextWindowTest, TheBatchListDrawsNamesAndFailuresOnOneLine) {
    ConflictBatchResolveProgress batch;
    using FileState = ConflictBatchResolveProgress::FileState;
    const auto conflicted = [](const QString& path) {
        return kelvane::WorkingTreeFile(path.toStdString(), std::nullopt, kelvane::GitChangeType::conflicted());
    };
    // Joins a line break, markup and a raw override in one message, so both the row and the
    // tooltip have something to get wrong.
    const QString failure = QStringLiteral("<b>refused</b>\n<img src='/dev/zero'> ") + rlo + QStringLiteral("gnp.exe");
    batch.setFiles({{conflicted(rlo + QStringLiteral("txt.exe")), FileState::of(FileState::Case::pending), std::nullopt},
                    {conflicted(QStringLiteral("a\nb.txt")), FileState::failed(failure), std::nullopt}});
    batch.setIsPresented(true);
    // The UI state is given the address of a local object, so it must be reset to null before this
    // test returns, as the last lines do.
    session().uiState().setBatchResolve(&batch);
    ASSERT_TRUE(processEventsUntil([&] { return !viewsOver<ConflictBatchFileListModel>(window.get()).empty(); }));
    QCoreApplication::processEvents();
    const auto views = viewsOver<ConflictBatchFileListModel>(window.get());
    // One match for each file: the override in the first name and the line break in the second.
    EXPECT_EQ(expectOneLineRows(views, {QStringLiteral("\\u202E"), QStringLiteral("\\n")}), 2);
    QAbstractItemView* list = views.front();
    // The failure is drawn on its row's line too, its controls visible.
    const auto failed = paintedLine(list->viewport(), rowBand(list, list->model()->index(1, 0)));
    EXPECT_TRUE(failed.oneBaseline) << failed.text.toStdString();
    EXPECT_FALSE(hasRawControls(failed.text)) << failed.text.toStdString();
    // Spaces are missing from the painted text, so the expected piece stops at "<img", before the
    // first space inside the tag.
    EXPECT_TRUE(failed.text.contains(QStringLiteral("<b>refused</b>\\n<img"))) << failed.text.toStdString();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QString tip = shownToolTip(hoverToolTip(list, list->model()->index(row, 0)));
        // A row's tooltip may be its path or, where it failed, the failure. The path has its
        // breaks written out, while the failure keeps them.
        EXPECT_TRUE(tip == visibleText(QString::fromStdString(batch.files()[row].file.path())) ||
                    tip == visibleText(failure, LineBreaks::keep))
            << tip.toStdString();
    }
    batch.setIsPresented(false);
    // Lets go of the local progress object before it is destroyed; the turn of the event loop
    // after it lets the window react while the object still exists.
    session().uiState().setBatchResolve(nullptr);
    QCoreApplication::processEvents();
}

TEST_F(HostileTextWindowTest, AConfirmationNamesItsBranchAsWritten) {
    const std::string branch = "<h1>" + rlo.toStdString() + "release";
    // Puts the request straight into the store the main view watches, so no branch of that name
    // has to exist in the repository.
    window->rootView().mainView()->pendingAction().pend(
        PendingConfirmationAction::CheckoutAndResetToRemote{branch, "hostile/<b>main</b>"});
    ConfirmationDialog* dialog = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (ConfirmationDialog* shown : window->findChildren<ConfirmationDialog*>()) {
            if (shown->isVisible()) dialog = shown;
        }
        return dialog != nullptr;
    }));
    // The name may appear in any of the dialog's labels, so their texts are joined, with a bar
    // between them to keep neighbours from running together.
    QString all;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        all += label->text() + QLatin1Char('|');
    }
    EXPECT_TRUE(all.contains(QStringLiteral("<h1>\\u202Erelease"))) << all.toStdString();
    // Line breaks belong to the dialog's own layout and would count as controls, so they are taken
    // out first. remove() changes the string in place, which is why the search for the name comes
    // before it.
    EXPECT_FALSE(hasRawControls(all.remove(QLatin1Char('\n')))) << all.toStdString();
    // Rejected rather than accepted, so the checkout and reset are not carried out.
    dialog->reject();
    QCoreApplication::processEvents();
}

TEST_F(HostileTextWindowTest, HoveringARowWhosePathNamesANamedPipeReturnsAtOnce) {
    const QString pipe = QDir(scratch->path()).filePath(QStringLiteral("pipe"));
    // Creating the pipe does not open it, so nothing blocks at this point.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Folders in git's eyes; as markup, an image read from the pipe, which
    // blocks in open() until someone writes.
    const QString name = QStringLiteral("<img src='") + pipe + QStringLiteral("'>");
    const QString file = QString::fromStdString(fixture->repository().string()) + "/" + name;
    // The pipe's path is absolute, so the name holds slashes. Git sees a folder called "<img
    // src='", the folders of the path below it and a last file called "pipe'>".
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();

    QAbstractItemView* list = nullptr;
    QModelIndex row;
    // The new file shows up only when the window has refreshed its working tree, so the lists are
    // searched until one holds the exact raw name.
    ASSERT_TRUE(processEventsUntil([&] {
        for (QAbstractItemView* view : viewsOver<FileListModel>(window.get())) {
            auto* model = static_cast<FileListModel*>(view->model());
            for (int i = 0; i < model->rowCount(); ++i) {
                if (QString::fromStdString(model->file(i)->path()) == name) {
                    list = view;
                    row = model->index(i, 0);
                }
            }
        }
        return list != nullptr;
    }));

    // Past the limit, a writer opens the pipe, which frees a reader stuck in
    // open() so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> freed{false};
    // From here to join() there is no ASSERT, because an early return would destroy a thread that
    // is still running and end the whole process.
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < limit) continue;
            // Opening a pipe for writing without blocking fails while nobody has it open for
            // reading. A descriptor of 0 or more therefore proves that the hover has a reader
            // waiting there.
            const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                freed = true;
                ::close(writer);
            }
        }
    });
    QElapsedTimer timer;
    timer.start();
    const QString tip = hoverToolTip(list, row);
    const qint64 elapsed = timer.elapsed();
    // Must be set before join(), as the watchdog's loop ends only when it sees the flag.
    done = true;
    watchdog.join();

    // Checked apart from the time, since it names the cause, while the limit below also catches a
    // hover that is slow for another reason.
    EXPECT_FALSE(freed) << "the tooltip opened the named pipe";
    EXPECT_LT(elapsed, 3000);
    // Having returned quickly is not enough: the tooltip must also show the name with its markup
    // as written.
    EXPECT_EQ(shownToolTip(tip), name);
}

}  // namespace hostile_text_window_tests

#include "HostileTextWindowTests.moc"
