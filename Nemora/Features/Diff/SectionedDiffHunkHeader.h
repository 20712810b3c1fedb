#pragma once

#include "Core/Domain/GitFile.h"
#include "Features/Diff/SectionedDiffTablePane.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace nemora {

class HunkButtons;

// The content of one hunk's header row, laid over the row and kept over the
// visible part of the table: the hunk's "@@ … @@" title on the left and its
// buttons on the right (split panes show one each), a divider, a small gap.
class SectionedDiffHunkHeader : public QWidget {
    Q_OBJECT

public:
    explicit SectionedDiffHunkHeader(SectionedDiffTablePane pane, QWidget* parent = nullptr);

    // Touches the widgets only when something shown changed.
    void configure(const std::string& header, const std::optional<GitFile>& file, bool isPrimaryHunk);

    QLabel* titleLabel() const { return title_; }
    HunkButtons* buttons() const { return buttons_; }

    // The hunk row this header is laid over; -1 while unused.
    int row = -1;
    // The hunk its buttons act on.
    int hunkIndex = -1;

    static constexpr int horizontalPadding = 24;
    static constexpr int bottomGap = 6;

private:
    SectionedDiffTablePane pane_;
    QLabel* title_ = nullptr;
    HunkButtons* buttons_ = nullptr;
};

}  // namespace nemora
