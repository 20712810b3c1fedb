#include "DesignSystem/Tables/LineTableMetrics.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>
#include <QtMath>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace nemora {

namespace {

// Small controls use 11 points where regular ones use 13.
constexpr qreal smallSizeRatio = 11.0 / 13.0;

QFont makeFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const qreal regular = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    if (regular > 0) font.setPointSizeF(std::max<qreal>(1.0, std::round(regular * smallSizeRatio * 2) / 2));
    font.setWeight(QFont::Normal);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace);
    return font;
}

int advance(int count, bool isTab, int tabWidth) {
    return isTab ? count + tabWidth - count % tabWidth : count + 1;
}

// Plain ASCII without a carriage return has one character per code unit.
bool isSimple(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

}  // namespace

const QFont& LineTableMetrics::font() {
    static const QFont font = makeFont();
    return font;
}

qreal LineTableMetrics::charWidth() {
    static const qreal width = QFontMetricsF(font()).horizontalAdvance(QStringLiteral("M"));
    return width;
}

int LineTableMetrics::visualColumnCount(QStringView line, int tabWidth) {
    tabWidth = std::max(tabWidth, 1);
    int count = 0;
    icu::BreakIterator* iterator = isSimple(line) ? nullptr : characterIterator();
    if (!iterator) {
        for (QChar c : line) count = advance(count, c == u'\t', tabWidth);
        return count;
    }
    // A read-only alias: the iterator only reads the line during this call.
    const icu::UnicodeString text(false, line.utf16(), static_cast<int32_t>(line.size()));
    iterator->setText(text);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        count = advance(count, end - start == 1 && line[start] == u'\t', tabWidth);
    }
    return count;
}

void LineTableMetrics::resizeLastColumn(QTableView& table, int fixedWidth, int maxChars) {
    const QAbstractItemModel* model = table.model();
    if (!model || model->columnCount() == 0) return;
    const int last = model->columnCount() - 1;
    const qreal desired = charWidth() * maxChars + 2 * charWidth();
    const qreal available = std::max(0, table.viewport()->width() - fixedWidth);
    // The header ignores a size above its maximum (a million pixels, some
    // 170,000 characters, which it cannot raise): a longer line gets the
    // widest column, and its painter elides what is beyond.
    const qreal widest = table.horizontalHeader()->maximumSectionSize();
    const int width = qCeil(std::min(std::max(desired, available), widest));
    if (std::abs(width - table.columnWidth(last)) > 1) table.setColumnWidth(last, width);
}

}  // namespace nemora
