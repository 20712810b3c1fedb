/*
 * Runs a popup form for naming a new branch or tag. configuration() turns a pending action into
 * the starting kind and the ref texts, and the constructor builds the rows, connects them and
 * calls refresh(). After that, kind_ and the name field are the state: a change to either ends in
 * refresh(), which derives icon, placeholder, visible rows and the create button from them.
 * submit() is the one way to a callback, whether from the button or the Return key, and it closes
 * the form before calling the host.
 */
#include "Features/Refs/CreateRefView.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/Components/DialogButtonRow.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Confirmations/PendingConfirmationAction.h"
#include "Features/Refs/RefNameRules.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

namespace nemora {

namespace {

// Shared by the icons of the name and ref rows so that the texts beside them line up.
constexpr int iconColumn = 20;

QString nameSymbol(CreateRefKind kind) {
    return kind == CreateRefKind::branch ? QStringLiteral("point.topleft.filled.down.to.point.bottomright.curvepath")
                                         : QStringLiteral("tag");
}

QString placeholder(CreateRefKind kind) {
    return kind == CreateRefKind::branch ? Localized(QStringLiteral("createRef.newBranchPlaceholder"))
                                         : Localized(QStringLiteral("createRef.newTagPlaceholder"));
}

// The pixmap is rendered once, with the parent's text colour and pixel ratio at the time of the
// call.
QLabel* symbolLabel(const QString& symbol, QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setFixedWidth(iconColumn);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(SystemSymbol::pixmap(symbol, 14, parent->palette().color(QPalette::WindowText),
                                          parent->devicePixelRatioF()));
    return label;
}

}  // namespace

// Fills the texts for both kinds whatever the action is, because the user can switch kinds later.
// A CreateTag without a ref while "main" is current gives "main" for both; with no current branch
// either, the branch label stays empty and the tag ref is "HEAD".
CreateRefView::Configuration CreateRefView::configuration(const PendingConfirmationAction& action,
                                                          const std::optional<std::string>& currentBranch) {
    Configuration configuration;
    std::optional<std::string> ref;
    if (const auto* branch = std::get_if<PendingConfirmationAction::CreateBranch>(&action.value)) {
        ref = branch->ref;
    } else if (const auto* tag = std::get_if<PendingConfirmationAction::CreateTag>(&action.value)) {
        configuration.kind = CreateRefKind::tag;
        ref = tag->ref;
    }
    if (!ref) ref = currentBranch;
    if (ref) configuration.branchBaseLabel = QString::fromStdString(*ref);
    configuration.tagRef = ref ? QString::fromStdString(*ref) : QStringLiteral("HEAD");
    return configuration;
}

CreateRefView::CreateRefView(const Configuration& configuration, CreateBranch onCreateBranch, CreateTag onCreateTag,
                             QWidget* parent, Clock& clock)
    : QFrame(parent, Qt::Popup),
      configuration_(configuration),
      onCreateBranch_(std::move(onCreateBranch)),
      onCreateTag_(std::move(onCreateTag)),
      kind_(configuration.kind) {
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    buildKindPicker(layout);
    buildNameRow(layout);
    buildRefRow(layout);
    buildMessageRow(layout);
    buildButtons(layout, clock);
    // Must follow the builders, whose widgets it connects. It also keeps the picker's first
    // setCurrentIndex() from reaching setKind() before the other fields exist. refresh() comes
    // last, as it touches nearly every row.
    connectControls();
    refresh();
}

void CreateRefView::buildKindPicker(QVBoxLayout* layout) {
    kindPicker_ = new QTabBar(this);
    kindPicker_->setObjectName(QStringLiteral("kindPicker"));
    kindPicker_->setExpanding(true);
    kindPicker_->setDrawBase(false);
    kindPicker_->setFocusPolicy(Qt::NoFocus);
    kindPicker_->addTab(Localized(QStringLiteral("createRef.kind.branch")));
    kindPicker_->addTab(Localized(QStringLiteral("createRef.segmentTag")));
    // Tab 0 is branch and tab 1 is tag; setKind() and the picker's handler count on the same order
    // as the addTab() calls.
    kindPicker_->setCurrentIndex(kind_ == CreateRefKind::branch ? 0 : 1);
    layout->addWidget(kindPicker_);
}

void CreateRefView::buildNameRow(QVBoxLayout* layout) {
    auto* nameRow = new QHBoxLayout;
    nameIcon_ = new PlainLabel(this);
    nameIcon_->setFixedWidth(iconColumn);
    nameIcon_->setAlignment(Qt::AlignCenter);
    nameField_ = new QLineEdit(this);
    nameField_->setObjectName(QStringLiteral("refName"));
    nameRow->addWidget(nameIcon_);
    nameRow->addWidget(nameField_);
    layout->addLayout(nameRow);
}

// The ref the new branch or tag starts from.
void CreateRefView::buildRefRow(QVBoxLayout* layout) {
    refRow_ = new QWidget(this);
    auto* refLayout = new QHBoxLayout(refRow_);
    refLayout->setContentsMargins(0, 0, 0, 0);
    refLabel_ = new PlainLabel(refRow_);
    refLabel_->setObjectName(QStringLiteral("refLabel"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() - 1);
    refLabel_->setFont(mono);
    refLabel_->setForegroundRole(QPalette::PlaceholderText);
    refLayout->addWidget(symbolLabel(QStringLiteral("point.topleft.down.to.point.bottomright.filled.curvepath"), refRow_));
    refLayout->addWidget(refLabel_, 1);
    layout->addWidget(refRow_);
}

// A tag's optional message.
void CreateRefView::buildMessageRow(QVBoxLayout* layout) {
    messageRow_ = new QWidget(this);
    auto* messageLayout = new QVBoxLayout(messageRow_);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(4);
    auto* caption = new PlainLabel(Localized(QStringLiteral("createRef.view.messageLabel")), messageRow_);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() - 2);
    caption->setFont(small);
    caption->setForegroundRole(QPalette::PlaceholderText);
    messageField_ = new QLineEdit(messageRow_);
    messageField_->setObjectName(QStringLiteral("messageField"));
    messageField_->setPlaceholderText(Localized(QStringLiteral("createRef.view.messagePlaceholder")));
    messageLayout->addWidget(caption);
    messageLayout->addWidget(messageField_);
    layout->addWidget(messageRow_);
}

void CreateRefView::buildButtons(QVBoxLayout* layout, Clock& clock) {
    auto* buttons = new DialogButtonRow(this, clock);
    cancel_ = buttons->cancelButton();
    create_ = buttons->confirmButton();
    create_->setTitle(Localized(QStringLiteral("createRef.create")));
    layout->addWidget(buttons);
}

void CreateRefView::connectControls() {
    connect(kindPicker_, &QTabBar::currentChanged, this,
            [this](int index) { setKind(index == 0 ? CreateRefKind::branch : CreateRefKind::tag); });
    // textEdited reports only the user's edits, while textChanged also reports setText(). So the
    // setText() in filterName() does not start the filter again, but still updates the create
    // button.
    connect(nameField_, &QLineEdit::textEdited, this, &CreateRefView::filterName);
    connect(nameField_, &QLineEdit::textChanged, this, &CreateRefView::refresh);
    connect(cancel_, &QAbstractButton::clicked, this, &QWidget::close);
    connect(create_, &QAbstractButton::clicked, this, &CreateRefView::submit);
    // Where the window manager does not route the button's key to a popup,
    // the field sees Return itself.
    connect(nameField_, &QLineEdit::returnPressed, this, &CreateRefView::submit);
}

void CreateRefView::setKind(CreateRefKind kind) {
    if (kind_ == kind) return;
    // The name and the message stay; only what goes with the kind changes.
    kind_ = kind;
    // Emits currentChanged when the call came from code rather than the picker, which enters
    // setKind() again. kind_ is already set by then, so the inner call returns at once.
    kindPicker_->setCurrentIndex(kind == CreateRefKind::branch ? 0 : 1);
    refresh();
}

QString CreateRefView::name() const { return nameField_->text(); }

bool CreateRefView::isValidName() const { return RefNameRules::isValid(name()); }

std::optional<QString> CreateRefView::refText() const {
    // A tag has a ref text to show in every case; only a branch without a base hides the row.
    if (kind_ == CreateRefKind::tag) return configuration_.tagRef;
    return configuration_.branchBaseLabel;
}

// Removes characters a ref name may not have and puts the cursor back, since setText() moves it to
// the end. Typing a space after "my" in "mybranch" gives 9 characters with the cursor at 3; 8 are
// kept, so the cursor returns to 2. The dropped characters are those just typed or pasted in front
// of the cursor, hence the simple subtraction.
void CreateRefView::filterName(const QString& typed) {
    const QString kept = RefNameRules::filtered(typed);
    if (kept == typed) return;
    const int cursor = nameField_->cursorPosition() - static_cast<int>(typed.size() - kept.size());
    nameField_->setText(kept);
    nameField_->setCursorPosition(std::max(0, cursor));
}

// Brings every widget that depends on the kind or the name up to date; it can be called again at
// no cost to what the user typed.
void CreateRefView::refresh() {
    nameIcon_->setPixmap(
        SystemSymbol::pixmap(nameSymbol(kind_), 14, palette().color(QPalette::WindowText), devicePixelRatioF()));
    nameField_->setPlaceholderText(placeholder(kind_));
    const auto ref = refText();
    refRow_->setVisible(ref.has_value());
    refLabel_->setText(visibleText(ref.value_or(QString())));
    messageRow_->setVisible(kind_ == CreateRefKind::tag);
    create_->setEnabled(isValidName());
    // The ref and message rows may just have appeared or gone, so the popup is fitted to what is
    // left.
    adjustSize();
}

void CreateRefView::submit() {
    // Return in the name field arrives here even while the create button is disabled, so the name
    // is checked again.
    if (submitted_ || !isValidName()) return;
    submitted_ = true;
    // Copied before close(), which emits closed() through hideEvent() and so runs host code first.
    // The callbacks are still read from this object afterwards, so a slot on closed() may delete
    // the form only later, for example with deleteLater().
    const QString name = this->name();
    const QString message = messageField_->text();
    const CreateRefKind kind = kind_;
    // Closed first: what the creation does next is the host's business.
    close();
    if (kind == CreateRefKind::tag) {
        if (onCreateTag_) onCreateTag_(name, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    } else if (onCreateBranch_) {
        onCreateBranch_(name);
    }
}

void CreateRefView::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    nameField_->setFocus(Qt::PopupFocusReason);
}

void CreateRefView::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Sent from the hide event so that one place covers Cancel, Create and a click outside the
    // popup.
    emit closed();
}

}  // namespace nemora
