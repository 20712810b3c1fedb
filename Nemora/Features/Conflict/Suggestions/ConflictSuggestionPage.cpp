/*
 * Builds the card for one suggestion and switches its part about outside edits between listed and
 * stale. The constructor creates the widgets from the suggestion, top to bottom, and finishes with
 * setState, which the owner calls again whenever the document changes what can be applied. Code is
 * shown in read-only boxes sized to their text up to a limit.
 */
#include "Features/Conflict/Suggestions/ConflictSuggestionPage.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Conflict/Suggestions/ConflictConfidenceBadge.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int linesMaximumHeight = 200;
constexpr int editMaximumHeight = 96;

// Family from the system's fixed font, size from the surrounding text: a base of 13 points gives
// 12.
QFont captionMonospaced(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() - 1);
    return font;
}

QString joined(const std::vector<std::string>& lines) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines) texts << QString::fromStdString(line);
    return texts.join(QLatin1Char('\n'));
}

// Read-only, selectable, unwrapped: code keeps its lines.
QPlainTextEdit* codeBox(const QString& text, int maximumHeight, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(captionMonospaced(parent->font()));
    box->setPlainText(text);
    // This margin is the 8 counted twice in the height below; change both together.
    box->document()->setDocumentMargin(8);
    const int lineCount = std::max(1, box->document()->blockCount());
    // With a line spacing of 15 and a frame of 1, three lines want 45 + 16 + 2 + 4 = 67 pixels.
    // Twenty lines want 322 and are cut to the maximum, and the box scrolls. The font must be set
    // before this is measured.
    const int wanted = lineCount * QFontMetrics(box->font()).lineSpacing() + 2 * 8 + 2 * box->frameWidth() + 4;
    box->setFixedHeight(std::min(wanted, maximumHeight));
    return box;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The parameter is moved into suggestion_ first, so the body must read the member and not the
// parameter.
ConflictSuggestionPage::ConflictSuggestionPage(int hunkIndex, ConflictSuggestion suggestion, QWidget* parent)
    : QFrame(parent), suggestion_(std::move(suggestion)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(20);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    title_ = new PlainLabel(Localized(QStringLiteral("conflict.suggestion.title"), hunkIndex + 1), this);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    badge_ = new ConflictConfidenceBadge(suggestion_.confidence, this);
    heading->addWidget(title_);
    heading->addWidget(badge_);
    heading->addStretch(1);
    layout->addLayout(heading);

    explanation_ = new PlainLabel(QString::fromStdString(suggestion_.explanation), this);
    // Markup in the model's text is shown as typed instead of being rendered.
    explanation_->setTextFormat(Qt::PlainText);
    explanation_->setWordWrap(true);
    explanation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(explanation_);

    // Without lines no box is made and lines_ stays null, so users of lines() have to check it.
    if (!suggestion_.resolvedLines.empty()) {
        lines_ = codeBox(joined(suggestion_.resolvedLines), linesMaximumHeight, this);
        layout->addWidget(lines_);
    }

    // Created empty; setState chooses its text and visibility.
    outsideNote_ = secondaryLabel(QString(), this);
    outsideNote_->setObjectName(QStringLiteral("outsideEditsNote"));
    layout->addWidget(outsideNote_);

    // Each edit as the model wrote it, before it can be applied.
    editList_ = new QWidget(this);
    editList_->setObjectName(QStringLiteral("outsideEditList"));
    auto* grid = new QGridLayout(editList_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    // An edit takes two grid rows: the label uses the current row and the box beside it moves on.
    // The first edit fills rows 0 and 1, the second rows 2 and 3.
    for (const auto& edit : suggestion_.outsideEdits) {
        auto* find = codeBox(QString::fromStdString(edit.find), editMaximumHeight, editList_);
        auto* replace = codeBox(QString::fromStdString(edit.replace), editMaximumHeight, editList_);
        grid->addWidget(secondaryLabel(Localized(QStringLiteral("conflict.suggestion.outsideEdit.find")), editList_),
                        row, 0, Qt::AlignTop);
        grid->addWidget(find, row++, 1);
        grid->addWidget(
            secondaryLabel(Localized(QStringLiteral("conflict.suggestion.outsideEdit.replace")), editList_), row, 0,
            Qt::AlignTop);
        grid->addWidget(replace, row++, 1);
        // Plain pointers for access from outside; editList_ owns the boxes as their parent.
        edits_.emplace_back(find, replace);
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(editList_);
    // Starts as applicable, so that note and list are consistent before the owner reports the real
    // state.
    setState(false, true);
}

void ConflictSuggestionPage::setState(bool isApplied, bool canApply) {
    const auto count = static_cast<qint64>(suggestion_.outsideEdits.size());
    // Being applied is enough to keep the edits listed, even when canApply is false, so the user
    // can still see what was changed.
    if (canApply || isApplied) {
        outsideNote_->setText(Localized(QStringLiteral("conflict.suggestion.outsideEdits"), count));
        outsideNote_->setVisible(count != 0);
        editList_->setVisible(count != 0);
    } else {
        outsideNote_->setText(Localized(QStringLiteral("conflict.suggestion.outsideEditsStale")));
        outsideNote_->setVisible(true);
        editList_->setVisible(false);
    }
}

void ConflictSuggestionPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read from the palette at each paint, so the card follows a change of colours. QFrame's own
    // painting is not called, so no frame is drawn.
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace nemora
