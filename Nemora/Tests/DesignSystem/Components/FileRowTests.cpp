/*
 * Checks how a changed file is shown in a row, from splitting its path to measuring, shortening
 * and painting it, and how line counts are written. The size hint and the shortening have to agree
 * with each other: at exactly the hinted width the path must fit whole. Most checks call the
 * static functions of the painters, and one renders a real row widget.
 */
#include "DesignSystem/Components/FileRow.h"
#include "DesignSystem/Components/FileRowPainter.h"
#include "DesignSystem/Components/LineStatsPainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace file_row_tests {

using kelvane::CommittedFile;
using kelvane::GitChangeType;
using nemora::FileRowPainter;
using nemora::GitFile;
using nemora::LineStatsPainter;
using nemora::PathParts;

TEST(FileRowTest, SplitsThePathIntoDirectoryAndName) {
    struct Case {
        const char* path;
        PathParts parts;
    };
    // The split falls after the last slash, which stays with the directory. A path without a slash
    // has an empty directory, and one that ends in a slash has an empty name.
    for (const Case& c : {Case{"src/app/main.cpp", {"src/app/", "main.cpp"}}, Case{"README", {"", "README"}},
                          Case{"dir/", {"dir/", ""}}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileRowPainter::pathParts(GitFile::committed(CommittedFile(c.path, GitChangeType::modified()))),
                  c.parts);
    }
}

TEST(FileRowTest, ShowsTheFullPathAsTooltipAndPaintsTheChangeColour) {
    nemora::FileRow row(GitFile::committed(CommittedFile("src/a.txt", GitChangeType::added())));
    EXPECT_EQ(row.toolTip(), "src/a.txt");
    row.resize(row.sizeHint());
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row.render(&image, {}, {}, QWidget::RenderFlags());
    // Some pixel of the icon carries the added colour's hue.
    bool greenish = false;
    for (int y = 0; y < image.height() && !greenish; ++y) {
        // The search covers just the leading part with the icon, so colour in the file name cannot
        // satisfy it.
        for (int x = 0; x < 8 + FileRowPainter::iconSide; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Requiring more than half opacity skips faint antialiased edges, whose colour is
            // unreliable.
            if (pixel.alpha() > 128 && pixel.green() > pixel.red() && pixel.green() > pixel.blue()) greenish = true;
        }
    }
    EXPECT_TRUE(greenish);
}

TEST(FileRowTest, AtItsSizeHintTheWholePathShowsAndANarrowerRowGivesWayAtTheDirectoryFirst) {
    for (const char* path : {"docs/guide.md", "README.md", "src/app/main.c", "a/b/c/deep/folder/Makefile.in"}) {
        // Fractional font sizes give fractional text widths; a hint rounded down would shorten the
        // path in its own row.
        for (const qreal points : {8.0, 9.0, 10.0, 10.5, 11.0, 13.0, 15.5}) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(points));
            const GitFile file = GitFile::committed(CommittedFile(path, GitChangeType::modified()));
            QFont base;
            base.setPointSizeF(points);
            const QSize hint = FileRowPainter::sizeHint(file, base);
            // The row starts at x = 3, so the outcome must depend on the width of the rectangle
            // and not on its right edge.
            EXPECT_EQ(FileRowPainter::shownParts(file, QRect(QPoint(3, 0), hint), base), FileRowPainter::pathParts(file));
            // With 12 px missing something has to give way: the directory changes while the name
            // stays whole. `README.md` has no directory to shorten, so it is left out of this
            // check.
            const PathParts narrow = FileRowPainter::shownParts(file, QRect(QPoint(), hint - QSize(12, 0)), base);
            if (!FileRowPainter::pathParts(file).dir.isEmpty()) {
                EXPECT_EQ(narrow.name, FileRowPainter::pathParts(file).name);
                EXPECT_NE(narrow.dir, FileRowPainter::pathParts(file).dir);
            }
        }
    }
}

TEST(LineStatsTest, FormatsCountsWithoutGrouping) {
    for (const char* name : {"en_US", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(name);
        // These locales would group the digits differently, for example 1,234 in English and 1.234
        // in German, yet the texts must come out the same.
        const QLocale locale(name);
        EXPECT_EQ(LineStatsPainter::addedText({1234, 0}, locale), "+1234");
        EXPECT_EQ(LineStatsPainter::removedText({0, 1234567}, locale), "-1234567");
    }
}

}  // namespace file_row_tests
