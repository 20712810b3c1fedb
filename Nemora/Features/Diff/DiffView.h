#pragma once

#include <QWidget>

class QScrollArea;
class QStackedWidget;

namespace nemora {

class AppSettings;
class DiffViewButtons;
class DiffViewModel;
class FileOpening;
class FileRow;
class GlassBackground;
class HiddenShortcut;
class ImageDiffView;
class RenamedLabel;
class SectionedDiffView;

// The diff of the selected file that is not conflicted: a floating header
// (the file's label and the file buttons) over one content, chosen by the
// view model's state: a notice that only the name changed, the image
// preview, the diff tables (unified or split, by the setting), a notice of
// a changed file mode, why the diff could not be read, or a notice that
// there is nothing to show. Alt+S/U/D/R act on the first hunk.
class DiffView : public QWidget {
    Q_OBJECT

public:
    enum class Content { unchanged, image, table, modeChange, failure, noContent };

    // The view model, the settings and the opener outlive the view.
    DiffView(DiffViewModel& viewModel, AppSettings& settings, FileOpening* opener, QWidget* parent = nullptr);
    ~DiffView() override;

    // While a file renders the table stays (empty for a new file), so the
    // empty notice never flashes.
    static Content contentFor(bool shouldShowFileContentUnchanged, bool hasHunks, bool hasImage, bool isRendered,
                              bool hasModeChange = false, bool hasFailure = false);
    Content content() const;

    SectionedDiffView& table() const { return *table_; }
    ImageDiffView& imagePreview() const { return *image_; }
    DiffViewButtons& buttons() const { return *buttons_; }
    QWidget& header() const;
    // The label shown in the header: the renamed label for a rename, else the file row.
    // Alt+S, Alt+U, Alt+D, Alt+R.
    HiddenShortcut& hunkShortcut(char key) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPages(FileOpening* opener);
    void buildHeader();
    void bindHunkKeys();
    void observeChanges();
    void refresh();
    void refreshHeader();
    void refreshShortcuts();
    void applyButtonEnvironment();
    void layoutHeader();
    void setTopBarHeight(int height);
    void toggleSplit();

    DiffViewModel& viewModel_;
    AppSettings& settings_;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* unchangedPage_ = nullptr;
    QScrollArea* emptyPage_ = nullptr;
    QScrollArea* modePage_ = nullptr;
    QScrollArea* failurePage_ = nullptr;
    QScrollArea* imagePage_ = nullptr;
    ImageDiffView* image_ = nullptr;
    SectionedDiffView* table_ = nullptr;
    GlassBackground* header_ = nullptr;
    RenamedLabel* renamedLabel_ = nullptr;
    FileRow* fileRow_ = nullptr;
    DiffViewButtons* buttons_ = nullptr;
    HiddenShortcut* stageShortcut_ = nullptr;
    HiddenShortcut* unstageShortcut_ = nullptr;
    HiddenShortcut* discardShortcut_ = nullptr;
    HiddenShortcut* revertShortcut_ = nullptr;
    int topBarHeight_ = 0;
};

}  // namespace nemora
