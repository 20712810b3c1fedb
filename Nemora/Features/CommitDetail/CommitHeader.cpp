/*
 * Shows one commit in three stacked parts: hashes, message and author. The constructor builds the
 * widgets once, and setCommit() then refills them for each commit. It also keeps a copy in
 * commit_, which the copy action, the parent jump, the date and the author menu read when they are
 * used. The relative date goes stale with time, so it is written again whenever the view is shown.
 */
#include "Features/CommitDetail/CommitHeader.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/AvatarImage.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/HoverCursor.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nemora {

namespace {

// The header stays within these heights. The message part alone has a stretch factor, so it takes
// up the spare height and scrolls, while the rows above and below keep theirs.
constexpr int headerMinimumHeight = 120;
constexpr int headerMaximumHeight = 320;
constexpr int avatarSide = 40;
constexpr int titleLines = 3;

// An icon and a title, 6 points apart, as the hash rows label themselves.
QWidget* symbolLabel(const QString& titleKey, const QString& symbol, QWidget* parent) {
    auto* label = new QWidget(parent);
    auto* layout = new QHBoxLayout(label);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new PlainLabel(label);
    // Rendered once, in the palette and pixel ratio the label has when built.
    icon->setPixmap(SystemSymbol::pixmap(symbol, 14, label->palette().color(QPalette::WindowText),
                                         label->devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(new PlainLabel(Localized(titleKey), label));
    return label;
}

QPushButton* hashLinkButton(const QString& helpKey, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(plainToolTip(Localized(helpKey)));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setUnderline(true);
    button->setFont(font);
    // A flat push button dressed as a link. The accent colour is written into the style sheet as
    // text, so it is the one in force when the button is built.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                              .arg(ViewEnvironment::appAccentColor(parent).name()));
    return button;
}

QLabel* selectableText(QWidget* parent) {
    auto* label = new PlainLabel(parent);
    // Markup in a commit message is shown literally; a label left to detect the format could
    // render it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

CommitHeader::CommitHeader(AvatarLoader* avatars, RelativeDateFormatter dates, QWidget* parent)
    : QWidget(parent), dates_(std::move(dates)) {
    setMinimumHeight(headerMinimumHeight);
    setMaximumHeight(headerMaximumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buildHashRow());
    layout->addWidget(buildMessage(), 1);
    layout->addWidget(buildAuthorBlock(avatars));
}

// The commit's hash and its first parent's, each a link.
QHBoxLayout* CommitHeader::buildHashRow() {
    auto* hashes = new QHBoxLayout;
    hashes->setContentsMargins(12, 8, 12, 8);
    hashes->setSpacing(6);
    hashes->addWidget(symbolLabel(QStringLiteral("workingTree.commitSection.commit"),
                                  QStringLiteral("dot.radiowaves.right"), this));
    hashButton_ = hashLinkButton(QStringLiteral("commitDetail.copyHash.help"), this);
    hashButton_->setObjectName(QStringLiteral("hashButton"));
    hashes->addWidget(hashButton_);
    hashes->addStretch(1);
    // The label and the link share one container, so a root commit hides both at once.
    parentBlock_ = new QWidget(this);
    parentBlock_->setObjectName(QStringLiteral("parentBlock"));
    auto* parentLayout = new QHBoxLayout(parentBlock_);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLayout->setSpacing(6);
    parentLayout->addWidget(
        symbolLabel(QStringLiteral("commitDetail.parentLabel"), QStringLiteral("figure.2.arms.open"), parentBlock_));
    parentButton_ = hashLinkButton(QStringLiteral("commitDetail.jumpToParent.help"), parentBlock_);
    parentButton_->setObjectName(QStringLiteral("parentButton"));
    parentLayout->addWidget(parentButton_);
    hashes->addWidget(parentBlock_);
    connect(hashButton_, &QPushButton::clicked, this, &CommitHeader::copyHash);
    connect(parentButton_, &QPushButton::clicked, this, &CommitHeader::selectParent);
    return hashes;
}

// The title and body, scrolling when long.
QWidget* CommitHeader::buildMessage() {
    auto* scroll = new QScrollArea(this);
    // The message widget follows the viewport's width, which lets the body wrap. With the
    // horizontal bar off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* message = new QWidget(scroll);
    auto* messageLayout = new QVBoxLayout(message);
    messageLayout->setContentsMargins(12, 4, 12, 8);
    messageLayout->setSpacing(16);
    // A subject is one line by git's habit; one of any length stays a few
    // lines high, whole in its tooltip.
    title_ = new ElidedLabel(Qt::ElideRight, message);
    title_->setMaximumLines(titleLines);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The title's own width is ignored by the layout, so a long subject is elided instead of
    // widening the pane.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    QFont titleFont = title_->font();
    // Relative to the inherited font: 10 points become 13.5. This assumes a font sized in points,
    // as a pixel-sized one reports -1.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    body_ = selectableText(message);
    messageLayout->addWidget(title_);
    messageLayout->addWidget(body_);
    // Takes the leftover height, keeping a short message at the top.
    messageLayout->addStretch(1);
    // The layout is already in place here; one added after setWidget() could leave the message
    // invisible.
    scroll->setWidget(message);
    return scroll;
}

QWidget* CommitHeader::buildAuthorBlock(AvatarLoader* avatars) {
    authorBlock_ = new QWidget(this);
    auto* authorLayout = new QHBoxLayout(authorBlock_);
    authorLayout->setContentsMargins(12, 6, 12, 8);
    // Without a loader there is no avatar: avatar_ stays null, the names move to the left edge,
    // and setCommit() skips it.
    if (avatars) {
        avatar_ = new AvatarImage(QString(), avatarSide, *avatars, authorBlock_);
        authorLayout->addWidget(avatar_);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    author_ = new PlainLabel(authorBlock_);
    author_->setObjectName(QStringLiteral("authorLabel"));
    QFont nameFont = author_->font();
    nameFont.setBold(true);
    author_->setFont(nameFont);
    date_ = new PlainLabel(authorBlock_);
    date_->setObjectName(QStringLiteral("dateLabel"));
    date_->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(author_);
    names->addWidget(date_);
    authorLayout->addLayout(names, 1);
    authorBlock_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside authorBlock_, while the menu needs a screen position.
    connect(authorBlock_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showAuthorMenu(authorBlock_->mapToGlobal(at)); });
    return authorBlock_;
}

void CommitHeader::setCommit(const kelvane::Commit& commit) {
    // Stored first, because refreshDate() at the end reads the timestamp from commit_ and not from
    // the argument.
    commit_ = commit;
    hashButton_->setText(shortHash(commit.id));
    parentBlock_->setVisible(!commit.parents.empty());
    // Calling front() on an empty list is undefined, hence the test. For a root commit the button
    // keeps its old text, unseen in the hidden block.
    if (!commit.parents.empty()) parentButton_->setText(shortHash(commit.parents.front()));
    title_->setFullText(QString::fromStdString(commit.title));
    body_->setText(visibleText(QString::fromStdString(commit.body), LineBreaks::keep));
    // Hiding an empty body also removes the 16-point gap the layout would put before it.
    body_->setVisible(!commit.body.empty());
    const QString email = QString::fromStdString(commit.author.email);
    if (avatar_) {
        avatar_->setEmail(email);
        avatar_->setToolTip(plainToolTip(email));
    }
    author_->setText(visibleText(QString::fromStdString(commit.author.name)));
    author_->setToolTip(plainToolTip(email));
    refreshDate();
}

void CommitHeader::refreshDate() {
    // An empty id means no commit has been set, as when the view is first shown before
    // setCommit(); the labels then stay blank.
    if (commit_.id.empty()) return;
    // The timestamp is in seconds and may have a fraction, so it is multiplied before the cast:
    // 1.5 becomes 1500 ms, where casting first would give 1000.
    const auto date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(commit_.author.timestamp * 1000), Qt::UTC);
    date_->setText(dates_.named(date));
    date_->setToolTip(plainToolTip(isoTimestamp(commit_.author.timestamp)));
}

void CommitHeader::copyHash() const {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // Copies the whole id, although the button shows only its first seven characters.
    clipboard->setText(QString::fromStdString(commit_.id));
}

void CommitHeader::selectParent() {
    // A click cannot reach the hidden button of a root commit, but this method is public and may
    // be called directly.
    if (commit_.parents.empty()) return;
    emit parentSelected(commit_.parents.front());
}

QString CommitHeader::isoTimestamp(double secondsSinceEpoch) {
    // The cast drops any fraction: 1709647629.9 gives "2024-03-05T14:07:09Z", not the next second.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secondsSinceEpoch), Qt::UTC).toString(Qt::ISODate);
}

// Defined here because the header only forward-declares ElidedLabel, and turning its pointer into
// a QLabel pointer needs the full type.
QLabel* CommitHeader::titleLabel() const { return title_; }

// An id shorter than seven characters comes back whole, and an empty one stays empty, since
// substr() clips the length.
QString CommitHeader::shortHash(const std::string& id) { return QString::fromStdString(id.substr(0, 7)); }

void CommitHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The wording is relative to now, so it may have aged while the view was hidden.
    refreshDate();
}

void CommitHeader::showAuthorMenu(const QPoint& at) {
    // A copy held by the menu action: if another commit is set while the menu is open, the address
    // shown is still the one copied.
    const QString email = QString::fromStdString(commit_.author.email);
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must outlive this call and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Disabled, so the address serves as a heading above the copy action.
    menu->addAction(email)->setEnabled(false);
    menu->addAction(Localized(QStringLiteral("commitDetail.copyAuthorEmail.title")), menu, [email] {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(email);
    });
    menu->popup(at);
}

}  // namespace nemora
