/*
 * Shows a commit title and body editor over a row of buttons, and keeps them in step with the view
 * model. User edits and actions go to the model; its change signals come back to the refresh
 * methods, which read the model again and set text, layers, opacities, buttons and shortcuts.
 * applyingModel_ keeps text set from the model from being sent back as an edit. Each text area
 * stacks its editor, a skeleton and the revealed text in one place. The widgets must exist before
 * the first refresh, which the constructor's order ensures.
 */
#include "Features/WorkingTree/CommitSectionView.h"

#include "Core/Services/ErrorReporting.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GeneratedText/GeneratedContentHandoff.h"
#include "DesignSystem/GeneratedText/GeneratedTextReveal.h"
#include "DesignSystem/HiddenShortcut.h"
#include "DesignSystem/ModifierKeyMonitor.h"
#include "DesignSystem/PlainLabel.h"
#include "DesignSystem/RainbowStroke.h"
#include "DesignSystem/ShimmeringSkeletonLines.h"
#include "Features/WorkingTree/CommitSectionViewModel.h"
#include "Features/WorkingTree/CommitVerbosityPopover.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace nemora {

namespace {


// Shared by the body's layers so their text starts at about the same spot: the document margin is
// 6 - 2 = 4, the skeleton starts at left 6 and top 2 + 6 = 8, and the revealed text has margins of
// 6.
constexpr int editorInset = 6;
// Object name by which fade() finds the animation already running on a widget.
const char* const fadeName = "handoffFade";

// A widget without an opacity effect counts as fully opaque, so a first fade starts from 1.0.
double opacityOf(const QWidget* widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// A field with no frame of its own on the window's background.
void makePlain(QWidget* field) {
    // Changes one role on a copy, so the field keeps its other colours, such as text and
    // selection.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}

}  // namespace

// The column layout must come first, because buildEditor and buildActionBar fetch it through
// layout(). A null shortcutScope narrows the shortcuts to this view.
CommitSectionView::CommitSectionView(CommitSectionViewModel& viewModel, AppSettings& settings, Clock& clock,
                                     QWidget* shortcutScope, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), settings_(settings), clock_(clock) {
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    buildEditor(clock);
    buildActionBar(clock);
    buildShortcuts(shortcutScope ? shortcutScope : this);

    // Holding Ctrl+Shift only changes the commit button's title and leaves what a click does as it
    // is.
    new ModifierKeyMonitor(this, Qt::ControlModifier | Qt::ShiftModifier,
                           [this](bool pressed) { setShiftCommandPressed(pressed); });

    auto& model = viewModel_;
    connect(&model, &CommitSectionViewModel::commitMessageChanged, this, &CommitSectionView::refreshTitle);
    connect(&model, &CommitSectionViewModel::commitBodyChanged, this, &CommitSectionView::refreshBody);
    for (auto signal : {&CommitSectionViewModel::isCommitMessageEmptyChanged, &CommitSectionViewModel::isRespondingChanged,
                        &CommitSectionViewModel::repositoryStateChanged}) {
        connect(&model, signal, this, &CommitSectionView::refreshControls);
    }
    // Message and body changes are connected a second time here. Slots run in the order of
    // connection, so the editor already holds the new text when the placeholders and skeletons are
    // worked out.
    for (auto signal : {&CommitSectionViewModel::commitMessageChanged, &CommitSectionViewModel::commitBodyChanged,
                        &CommitSectionViewModel::isRespondingChanged,
                        &CommitSectionViewModel::isRevealingGeneratedContentChanged,
                        &CommitSectionViewModel::revealedCommitMessageChanged}) {
        connect(&model, signal, this, &CommitSectionView::refreshLayers);
    }
    connect(&model, &CommitSectionViewModel::revealedCommitBodyChanged, this, &CommitSectionView::refreshRevealedBody);
    // Opacity changes skip refreshLayers, as they alter neither text nor visibility.
    for (auto signal : {&CommitSectionViewModel::generatedFieldOpacityChanged,
                        &CommitSectionViewModel::commitMessageRevealOpacityChanged,
                        &CommitSectionViewModel::commitBodyRevealOpacityChanged}) {
        connect(&model, signal, this, &CommitSectionView::refreshOpacities);
    }
    connect(&settings_, &AppSettings::commitMessageVerbosityChanged, this,
            [this] { verbosity_->setIconName(verbosityIcon(settings_.commitMessageVerbosity())); });

    // Signals report only later changes, so the starting state is pulled in once here. The
    // revealed body comes before the layers, because refreshLayers raises and fades it if it
    // exists.
    refreshTitle();
    refreshBody();
    refreshRevealedBody();
    refreshLayers();
    refreshControls();
}

CommitSectionView::~CommitSectionView() = default;

// Both areas use StackAll, which shows the layers on top of each other instead of one at a time.
// refreshLayers then decides which of them are visible and which is on top.
void CommitSectionView::buildEditor(Clock& clock) {
    auto* column = static_cast<QVBoxLayout*>(layout());

    auto* titleArea = new QWidget(this);
    auto* titleStack = new QStackedLayout(titleArea);
    titleStack->setStackingMode(QStackedLayout::StackAll);
    title_ = new QLineEdit(titleArea);
    title_->setObjectName(QStringLiteral("titleField"));
    title_->setFrame(false);
    makePlain(title_);
    titleSkeleton_ = new ShimmeringSkeletonLines({360}, clock, titleArea);
    titleSkeleton_->setObjectName(QStringLiteral("titleSkeleton"));
    revealedTitle_ = new PlainLabel(titleArea);
    revealedTitle_->setTextFormat(Qt::PlainText);
    revealedTitle_->setContentsMargins(2, 0, 0, 0);
    // These layers lie over the line edit, so clicks have to pass through them to reach it.
    for (QWidget* layer : {static_cast<QWidget*>(titleSkeleton_), static_cast<QWidget*>(revealedTitle_)}) {
        layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    titleStack->addWidget(title_);
    titleStack->addWidget(titleSkeleton_);
    titleStack->addWidget(revealedTitle_);
    // All title layers share the height of one line edit, so showing a skeleton or a revealed
    // title never moves the body below.
    titleArea->setFixedHeight(title_->sizeHint().height());
    column->addWidget(titleArea);

    bodyArea_ = new QWidget(this);
    auto* bodyStack = new QStackedLayout(bodyArea_);
    bodyStack->setStackingMode(QStackedLayout::StackAll);
    body_ = new QPlainTextEdit(bodyArea_);
    body_->setObjectName(QStringLiteral("bodyField"));
    body_->setFrameShape(QFrame::NoFrame);
    // Tab moves the focus on instead of typing a tab character into the body.
    body_->setTabChangesFocus(true);
    body_->document()->setDocumentMargin(editorInset - 2);
    makePlain(body_);
    body_->viewport()->setAutoFillBackground(false);
    // The holder fills the whole area while its margins and stretch keep the lines at the top
    // left. It is the layer in the stack, so refreshLayers shows, hides and raises this parent and
    // not the skeleton itself.
    auto* skeletonHolder = new QWidget(bodyArea_);
    auto* skeletonColumn = new QVBoxLayout(skeletonHolder);
    skeletonColumn->setContentsMargins(editorInset, 2 + editorInset, 0, 0);
    bodySkeleton_ = new ShimmeringSkeletonLines({300, 200}, clock, skeletonHolder);
    bodySkeleton_->setObjectName(QStringLiteral("bodySkeleton"));
    skeletonColumn->addWidget(bodySkeleton_, 0, Qt::AlignLeft | Qt::AlignTop);
    skeletonColumn->addStretch(1);
    skeletonHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    bodyStack->addWidget(body_);
    bodyStack->addWidget(skeletonHolder);
    column->addWidget(bodyArea_, 1);

    // textEdited stays quiet on setText, but the body's textChanged below fires for any change.
    // There the applyingModel_ check is what stops setPlainText from writing the model's own text
    // back to it.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!applyingModel_) viewModel_.setCommitMessage(text);
    });
    connect(body_, &QPlainTextEdit::textChanged, this, [this] {
        if (!applyingModel_) viewModel_.setCommitBody(body_->toPlainText());
    });
    title_->installEventFilter(this);
    body_->installEventFilter(this);
}

// Creates the buttons for both modes at once: verbosity, compose and commit for an ordinary
// commit; skip, continue and abort for an operation in progress. refreshControls later shows one
// set or the other.
void CommitSectionView::buildActionBar(Clock& clock) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);

    verbosity_ = new SecondaryButton(this, clock);
    verbosity_->setObjectName(QStringLiteral("verbosityButton"));
    verbosity_->setColor(DesignKit::Color::blue());
    verbosity_->setIconName(verbosityIcon(settings_.commitMessageVerbosity()));
    popover_ = new CommitVerbosityPopover(settings_, this);
    // Works as a toggle: a click while the popover is visible hides it.
    connect(verbosity_, &QAbstractButton::clicked, this, [this] {
        if (popover_->isVisible()) {
            popover_->hide();
        } else {
            popover_->popUp(verbosity_);
        }
    });

    compose_ = new PrimaryButton(this, clock);
    compose_->setObjectName(QStringLiteral("composeButton"));
    compose_->setIconName(QStringLiteral("sparkles.2"));
    compose_->setColor(DesignKit::Color::purple());
    // The hint does not bind the key. buildShortcuts does that with the same combination, so
    // change both together, here and for the commit button.
    compose_->setShortcutHint(KeyboardShortcut{Qt::Key_C, Qt::ControlModifier});
    connect(compose_, &QAbstractButton::clicked, this, &CommitSectionView::startCompose);
    stroke_ = new RainbowStroke(compose_, clock);
    stroke_->setObjectName(QStringLiteral("composeStroke"));
    stroke_->setLineWidth(1.7);
    stroke_->setBlurRadius(2.8);

    commit_ = new PrimaryButton(this, clock);
    commit_->setObjectName(QStringLiteral("commitButton"));
    commit_->setIconName(QStringLiteral("dot.radiowaves.right"));
    commit_->setColor(DesignKit::Color::blue());
    commit_->setShortcutHint(KeyboardShortcut{Qt::Key_V, Qt::ControlModifier});
    commit_->setShiftAlternateHint(KeyboardShortcut{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier});
    // A click commits only, even while the title offers to push.
    connect(commit_, &QAbstractButton::clicked, this, &CommitSectionView::startCommit);

    // Captures the reporter's address and not the view, so reporting an error touches no member of
    // the view.
    const auto failure = [reporter = &viewModel_.errorReporter()](std::exception_ptr error) {
        reporter->showAlert(error);
    };
    skip_ = new PrimaryButton(this, clock);
    skip_->setObjectName(QStringLiteral("skipButton"));
    skip_->setTitle(Localized(QStringLiteral("workingTree.commitSection.skipCommit")));
    skip_->setIconName(QStringLiteral("forward.fill"));
    skip_->setColor(DesignKit::Color::orange());
    // Skip, continue and abort have no check of their own, unlike startCommit: they are reached
    // only by a click, and a disabled button emits none.
    connect(skip_, &QAbstractButton::clicked, this,
            [this, failure] { startDetached(this, viewModel_.skipOperation(AnalyticsSource::button), failure); });
    continue_ = new PrimaryButton(this, clock);
    continue_->setObjectName(QStringLiteral("continueButton"));
    continue_->setIconName(QStringLiteral("play.fill"));
    continue_->setColor(DesignKit::Color::green());
    connect(continue_, &QAbstractButton::clicked, this,
            [this, failure] { startDetached(this, viewModel_.continueOperation(AnalyticsSource::button), failure); });
    abort_ = new PrimaryButton(this, clock);
    abort_->setObjectName(QStringLiteral("abortButton"));
    abort_->setIconName(QStringLiteral("arrow.uturn.left"));
    abort_->setColor(DesignKit::Color::red());
    connect(abort_, &QAbstractButton::clicked, this,
            [this, failure] { startDetached(this, viewModel_.abortOperation(AnalyticsSource::button), failure); });

    // The list gives the order from left to right. Without NoFocus, a click on a button would take
    // the focus away from the title or body being edited.
    for (QWidget* button : std::initializer_list<QWidget*>{verbosity_, compose_, commit_, skip_, continue_, abort_}) {
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);
}

// The first three keys act across the given scope, which may be wider than this view, while the
// two Return keys act only inside the view. refreshControls must keep all five in step with the
// buttons, since a shortcut does not follow a button's state.
void CommitSectionView::buildShortcuts(QWidget* scope) {
    const auto failure = [reporter = &viewModel_.errorReporter()](std::exception_ptr error) {
        reporter->showAlert(error);
    };
    // Copy and paste keys: HiddenShortcut leaves them to a focused text field.
    composeKey_ = new HiddenShortcut({Qt::Key_C, Qt::ControlModifier}, scope, [this] { startCompose(); });
    commitKey_ = new HiddenShortcut({Qt::Key_V, Qt::ControlModifier}, scope, [this] { startCommit(); });
    // Calls the model directly, without the enabled check of startCommitAndPush, so it relies on
    // refreshControls disabling the key.
    commitAndPushKey_ = HiddenShortcut::makeAsync(
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}, scope,
        [this] { return viewModel_.commitAndPush(AnalyticsSource::keyboardShortcut); }, failure);
    // Limits the keys to times when the focus is in the scope widget or one of its children, so
    // they do not act across the whole window.
    for (HiddenShortcut* key : {composeKey_, commitKey_, commitAndPushKey_}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
    }
    // From the title and body, where Ctrl+V pastes.
    commitFromFields_ = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Return), this);
    commitAndPushFromFields_ = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Return), this);
    for (QShortcut* key : {commitFromFields_, commitAndPushFromFields_}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
        // Holding the keys down would otherwise start one commit after another.
        key->setAutoRepeat(false);
    }
    connect(commitFromFields_, &QShortcut::activated, this, &CommitSectionView::startCommit);
    connect(commitAndPushFromFields_, &QShortcut::activated, this, &CommitSectionView::startCommitAndPush);
}

// Levels 1 and 3 get the empty and the full gauge. Anything else, such as 2 or a value out of
// range, gets the half-full one.
QString CommitSectionView::verbosityIcon(int level) {
    switch (level) {
    case 1: return QStringLiteral("gauge.with.dots.needle.0percent");
    case 3: return QStringLiteral("gauge.with.dots.needle.100percent");
    default: return QStringLiteral("gauge.with.dots.needle.50percent");
    }
}

// The click and the key both end here. The button's enabled state, kept by refreshControls, serves
// as the single test of whether composing is possible, so a key press while a message is being
// generated does nothing.
void CommitSectionView::startCompose() {
    if (!compose_->isEnabled() || !isEnabled()) return;
    startDetached(this, viewModel_.generateCommitMessage(AnalyticsSource::button),
                  [reporter = &viewModel_.errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

// Serves the button, Ctrl+V and Ctrl+Return alike, and so tests the button's state again instead
// of trusting the caller.
void CommitSectionView::startCommit() {
    if (!commit_->isEnabled() || !isEnabled()) return;
    startDetached(this, viewModel_.commit(AnalyticsSource::button),
                  [reporter = &viewModel_.errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

// No button stands for this action alone, so the commit button's state is the test: pushing has
// the same needs as committing, a message and staged changes.
void CommitSectionView::startCommitAndPush() {
    if (!commit_->isEnabled() || !isEnabled()) return;
    startDetached(this, viewModel_.commitAndPush(AnalyticsSource::keyboardShortcut),
                  [reporter = &viewModel_.errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

void CommitSectionView::setShiftCommandPressed(bool pressed) {
    // Repeated reports of the same state would otherwise redo the whole refresh for nothing.
    if (isShiftCommandPressed_ == pressed) return;
    isShiftCommandPressed_ = pressed;
    refreshControls();
}

void CommitSectionView::refreshTitle() {
    // While the user types, the model already holds the same text and nothing is set. Calling
    // setText anyway would move the cursor to the end and drop the undo history on each key press.
    if (title_->text() != viewModel_.commitMessage()) {
        applyingModel_ = true;
        title_->setText(viewModel_.commitMessage());
        applyingModel_ = false;
    }
}

void CommitSectionView::refreshBody() {
    // Compares first for the same reason as the title. The flag matters more here, because
    // setPlainText emits textChanged.
    if (body_->toPlainText() != viewModel_.commitBody()) {
        applyingModel_ = true;
        body_->setPlainText(viewModel_.commitBody());
        applyingModel_ = false;
    }
}

// Works out what fills an empty field. Empty and idle shows the placeholder; empty while a
// response is awaited shows the skeleton; once the reveal begins or the field has text, neither
// shows. Title and body are judged apart, so a typed title can sit above a body skeleton.
void CommitSectionView::refreshLayers() {
    const bool revealing = viewModel_.isRevealingGeneratedContent();
    const bool responding = viewModel_.isResponding();
    // The skeletons stand in for the placeholders until text arrives or the user types.
    const bool titleAwaited = viewModel_.isCommitMessageEmpty() && !revealing;
    const bool bodyAwaited = viewModel_.commitBody().isEmpty() && !revealing;
    title_->setPlaceholderText(titleAwaited && !responding
                                   ? Localized(QStringLiteral("workingTree.commitSection.messagePlaceholder"))
                                   : QString());
    body_->setPlaceholderText(bodyAwaited && !responding
                                  ? Localized(QStringLiteral("workingTree.commitSection.bodyPlaceholder"))
                                  : QString());
    titleSkeleton_->setVisible(titleAwaited && responding);
    bodySkeleton_->parentWidget()->setVisible(bodyAwaited && responding);
    const auto& revealedTitle = viewModel_.revealedCommitMessage();
    revealedTitle_->setText(revealedTitle.value_or(QString()));
    // Visibility follows whether a value is present, not its length, so an empty revealed title
    // still counts as shown.
    revealedTitle_->setVisible(revealedTitle.has_value());
    // The revealed texts cover the editors, which take no clicks meanwhile.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents, revealing);
    body_->setAttribute(Qt::WA_TransparentForMouseEvents, revealing);
    body_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, revealing);
    // Each raise puts its layer above those raised before it among the same siblings, so the
    // revealed text ends up over the skeleton and the skeleton over the editor.
    titleSkeleton_->raise();
    revealedTitle_->raise();
    bodySkeleton_->parentWidget()->raise();
    if (revealedBody_) revealedBody_->raise();
    // A layer just made visible needs its opacity brought into line as well.
    refreshOpacities();
}

// The reveal widget lives only as long as the model has a revealed body: created at the first
// text, updated in place after that, and deleted when the value goes away. Other methods must
// therefore test revealedBody_ for null.
void CommitSectionView::refreshRevealedBody() {
    const auto& text = viewModel_.revealedCommitBody();
    if (!text) {
        // Deleting the widget also removes it from its layout and deletes any fade it owns. On a
        // null pointer this does nothing.
        delete revealedBody_;
        revealedBody_ = nullptr;
        return;
    }
    if (!revealedBody_) {
        // Created without a parent; addWidget below gives it to bodyArea_, which then owns it.
        revealedBody_ = new GeneratedTextReveal(*text, std::nullopt, GeneratedTextRevealStyle::standard(), clock_);
        revealedBody_->setAttribute(Qt::WA_TransparentForMouseEvents);
        revealedBody_->setContentsMargins(editorInset, editorInset, 0, 0);
        static_cast<QStackedLayout*>(bodyArea_->layout())->addWidget(revealedBody_);
        // Must come before show(). With no effect set, the widget would appear fully opaque for a
        // moment and fade() would start from 1.0.
        GeneratedContentHandoff::apply(*revealedBody_, viewModel_.commitBodyRevealOpacity());
        revealedBody_->show();
        revealedBody_->raise();
    } else {
        revealedBody_->setText(*text);
    }
}

// During a reveal the editors fade with the model's animation, in step with the revealed texts.
// Outside one they use the standard bouncy animation, while the revealed texts keep the model's.
void CommitSectionView::refreshOpacities() {
    const DesignAnimation& animation = viewModel_.isRevealingGeneratedContent() ? viewModel_.opacityAnimation()
                                                                                : DesignKit::Animation::bouncy200();
    fade(title_, viewModel_.commitMessageFieldOpacity(), animation);
    fade(body_, viewModel_.commitBodyFieldOpacity(), animation);
    fade(revealedTitle_, viewModel_.commitMessageRevealOpacity(), viewModel_.opacityAnimation());
    if (revealedBody_) fade(revealedBody_, viewModel_.commitBodyRevealOpacity(), viewModel_.opacityAnimation());
}

// Moves a widget's opacity to the target with at most one animation per widget. The refresh
// methods may ask for the same target many times, so an unchanged request has to cost nothing and
// must not restart the movement.
void CommitSectionView::fade(QWidget* widget, double target, const DesignAnimation& animation) {
    auto* running = widget->findChild<QAbstractAnimation*>(QLatin1String(fadeName), Qt::FindDirectChildrenOnly);
    if (running) {
        // qFuzzyCompare is relative and fails next to zero: 0 and 1e-13 count as different, while
        // 1 and 1 + 1e-13 count as equal. Adding 1 to both sides makes a target of 0 work.
        if (qFuzzyCompare(running->property("target").toDouble() + 1, target + 1)) return;
        running->stop();
        // Deleted at once and not later, so the next findChild cannot meet the old fade. The
        // opacity stays where it stopped: a fade from 0 to 1 halted at 0.4 continues from 0.4 to
        // its new target.
        delete running;
    }
    const double now = opacityOf(widget);
    if (qFuzzyCompare(now + 1, target + 1)) return;
    // With neither duration nor delay, the value is set directly and no animation object is made.
    if (animation.duration.count() == 0 && animation.delay.count() == 0) {
        GeneratedContentHandoff::apply(*widget, target);
        return;
    }
    auto* fading = new QVariantAnimation(widget);
    fading->setStartValue(now);
    fading->setEndValue(target);
    connect(fading, &QVariantAnimation::valueChanged, widget,
            [widget](const QVariant& value) { GeneratedContentHandoff::apply(*widget, value.toDouble()); });
    QAbstractAnimation* started = animation.apply(fading);
    // apply() returns the object to start, which need not be the one passed in. The parent, name
    // and target must be on that object, because the search above looks only at direct children
    // and reads the target from what it finds.
    started->setParent(widget);
    started->setObjectName(QLatin1String(fadeName));
    started->setProperty("target", target);
    // A finished fade deletes itself, so later calls do not take it for a running one.
    started->start(QAbstractAnimation::DeleteWhenStopped);
}

// Derives every button and shortcut from the model afresh, so it can run at any time and in any
// order with the other refreshes. With 2 staged files and no message, compose is enabled and
// commit is not; with a message but nothing staged, both are disabled.
void CommitSectionView::refreshControls() {
    const bool responding = viewModel_.isResponding();
    const bool hasStaged = viewModel_.stagedCount() > 0;
    const bool canCommit = !viewModel_.isCommitMessageEmpty() && hasStaged;
    const bool active = isEnabled();
    const auto operation = viewModel_.currentOperation();
    // No current operation means the ordinary commit buttons; otherwise the operation's buttons
    // replace them.
    const bool showCommitUI = !operation;

    compose_->setTitle(Localized(responding ? QStringLiteral("workingTree.commitSection.composing")
                                            : QStringLiteral("workingTree.commitSection.composeTitle")));
    compose_->setEnabled(!responding && hasStaged);
    stroke_->setAnimating(responding);
    commit_->setTitle(Localized(isShiftCommandPressed_ ? QStringLiteral("workingTree.commitSection.commitAndPush")
                                                       : QStringLiteral("workingTree.commitSection.commit")));
    commit_->setEnabled(canCommit);

    verbosity_->setVisible(showCommitUI);
    compose_->setVisible(showCommitUI);
    stroke_->setVisible(showCommitUI && responding);
    commit_->setVisible(showCommitUI);
    const bool showsSkip = viewModel_.showsSkipOperation();
    skip_->setVisible(!showCommitUI && showsSkip);
    // Skip takes the place of continue, so the two are never visible together, while abort is
    // there for every operation. Continue can be visible yet disabled until the model allows it.
    continue_->setVisible(!showCommitUI && !showsSkip && viewModel_.showsContinueOperation());
    continue_->setEnabled(viewModel_.canContinueOperation());
    abort_->setVisible(!showCommitUI);
    // The titles depend on the kind of operation, and reading the optional without a value would
    // be undefined.
    if (operation) {
        continue_->setTitle(Localized(CommitSectionViewModel::continueButtonTitle(*operation)));
        abort_->setTitle(Localized(CommitSectionViewModel::abortButtonTitle(*operation)));
    }

    // A hidden button can still be enabled, so the shortcuts test showCommitUI as well. Without
    // it, Ctrl+V could start a plain commit in the middle of an operation.
    composeKey_->setDisabled(!active || !showCommitUI || !compose_->isEnabled());
    for (HiddenShortcut* key : {commitKey_, commitAndPushKey_}) key->setDisabled(!active || !showCommitUI || !canCommit);
    for (QShortcut* key : {commitFromFields_, commitAndPushFromFields_}) key->setEnabled(active && showCommitUI && canCommit);
}

// Also runs when a parent is hidden, so the reveal is cancelled whichever way the view leaves the
// screen.
void CommitSectionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    viewModel_.cancelReveal();
}

void CommitSectionView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The keys may live on a wider scope, which a disabled composer does not disable.
    if (event->type() == QEvent::EnabledChange) refreshControls();
}

// Sees the key presses of the title and body before they do. Only exactly Ctrl+Shift+V is taken;
// any other event goes on to the field.
bool CommitSectionView::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Shift+V pastes plain text in the fields, as it does elsewhere on the desktop.
    if ((watched == title_ || watched == body_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_V && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (watched == title_) {
                title_->paste();
                // Hands the pasted title to the model explicitly. The body needs no such line, as
                // its textChanged handler passes the paste on.
                viewModel_.setCommitMessage(title_->text());
            } else {
                body_->paste();
            }
            // Stops the event here, so the field does not act on the same key press again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace nemora
