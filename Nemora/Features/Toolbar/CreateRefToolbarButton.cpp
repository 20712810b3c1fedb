/*
 * Keeps the create form in step with the store's pending action. A click only changes the store;
 * its change signal runs sync, which opens, keeps or replaces the form. Closing runs the other
 * way: the form's closed signal clears the store if it still holds the action the form was opened
 * for. A submitted name starts a detached task that clears the store once the create has
 * succeeded.
 */
#include "Features/Toolbar/CreateRefToolbarButton.h"

#include "Core/Git/RepositorySession.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Refs/CreateRefView.h"
#include "Features/Toolbar/ToolbarViewModel.h"

#include <QShortcut>

namespace nemora {

namespace {

// None both for an action that is not a branch create and for a branch create without a ref.
std::optional<QString> branchRef(const PendingConfirmationAction& action) {
    const auto* branch = std::get_if<PendingConfirmationAction::CreateBranch>(&action.value);
    if (!branch || !branch->ref) return std::nullopt;
    return QString::fromStdString(*branch->ref);
}

}  // namespace

const KeyboardShortcut CreateRefToolbarButton::shortcut{Qt::Key_B, Qt::ControlModifier};

CreateRefToolbarButton::CreateRefToolbarButton(ToolbarViewModel* model, PendingConfirmationStore& store,
                                               QWidget* parent, Clock& clock)
    : ToolbarButton(Localized(QStringLiteral("createRef.create")), QStringLiteral("plus.capsule"), parent, clock),
      model_(model),
      store_(&store),
      clock_(clock) {
    setHelp(Localized(QStringLiteral("toolbar.createRef.help")));
    setKeyboardShortcut(shortcut);
    // Holds the model weakly and not the button, so a failure that arrives after either is gone
    // touches no dead object.
    onFailure_ = [model = QPointer<ToolbarViewModel>(model)](std::exception_ptr error) {
        if (model) model->session().errorReporter().showAlert(error);
    };
    connect(this, &QAbstractButton::clicked, this, &CreateRefToolbarButton::toggle);
    connect(&store, &PendingConfirmationStore::valueChanged, this, &CreateRefToolbarButton::sync);
    // An action that was pending before the connection sent no signal here, so it is picked up
    // now.
    sync();
}

CreateRefToolbarButton::~CreateRefToolbarButton() {
    // Closing the form here would clear the pending action of a window that is
    // going anyway; only the popup itself must not outlive the button.
    if (form_) {
        form_->disconnect(this);
        delete form_.data();
    }
}

CreateRefView* CreateRefToolbarButton::form() const { return form_; }

void CreateRefToolbarButton::toggle() {
    if (!store_) return;
    if (store_->isPresentingCreateRef()) {
        store_->setValue(std::nullopt);
    } else {
        store_->pend(PendingConfirmationAction::CreateBranch{std::nullopt});
    }
}

void CreateRefToolbarButton::sync() {
    if (!store_) return;
    const auto& value = store_->value();
    if (!value || !value->isCreateRef()) {
        closeForm();
        return;
    }
    // A repeated notice for the same action keeps the open form; a different create action gets a
    // new one.
    if (form_ && shownFor_ == *value) return;
    closeForm();
    open(*value);
}

void CreateRefToolbarButton::open(const PendingConfirmationAction& action) {
    const std::optional<std::string> currentBranch = model_ ? model_->currentBranchName() : std::nullopt;
    const auto configuration = CreateRefView::configuration(action, currentBranch);
    const auto ref = branchRef(action);
    const QString tagRef = configuration.tagRef;
    // The callbacks check the button and its model when they run, since either can be gone by
    // then.
    QPointer<CreateRefToolbarButton> self(this);
    auto onBranch = [self, ref](const QString& name) {
        if (!self || !self->model_) return;
        self->startCreate(self->model_->createBranch(name, ref));
    };
    auto onTag = [self, tagRef](const QString& name, const std::optional<QString>& message) {
        if (!self || !self->model_) return;
        self->startCreate(self->model_->createTag(name, tagRef, message));
    };
    auto* form = new CreateRefView(configuration, onBranch, onTag, this, clock_);
    // A click on this button while the form is open only closes the form; a
    // replayed click would open it again at once.
    form->setAttribute(Qt::WA_NoMouseReplay);
    // The popup takes the keyboard: its own binding of the toggle key closes it.
    auto* closeKey = new QShortcut(shortcut.sequence(), form);
    connect(closeKey, &QShortcut::activated, form, &QWidget::close);
    connect(form, &CreateRefView::closed, this, [this, form, action] {
        // A form that closeForm is closing, or that has been replaced, is no longer `form_`, so
        // its closing leaves the store alone.
        if (form_ != form) return;
        formClosed(action);
    });
    form_ = form;
    shownFor_ = action;

    // The size must be settled before the move, because centring uses the form's width: a form 300
    // wide starts 150 left of the button's middle.
    form->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    form->move(below.x() - form->QWidget::width() / 2, below.y() + 4);
    form->show();
}

void CreateRefToolbarButton::closeForm() {
    if (!form_) return;
    QPointer<CreateRefView> form = form_;
    // Forgotten before close(), so the closed handler takes this for a replaced form and does not
    // clear the action that sync is about to show.
    form_ = nullptr;
    shownFor_.reset();
    form->close();
    if (form) form->deleteLater();
}

void CreateRefToolbarButton::formClosed(const PendingConfirmationAction& openedFor) {
    QPointer<CreateRefView> form = form_;
    // Reset before the store is cleared: the sync that follows then finds no form to close.
    form_ = nullptr;
    shownFor_.reset();
    if (form) form->deleteLater();
    // Only what this form was opened for: a question raised meanwhile stays.
    if (store_ && store_->value() == openedFor) store_->setValue(std::nullopt);
}

void CreateRefToolbarButton::startCreate(QCoro::Task<void> task) {
    startDetached(this, createThenClear(std::move(task)), onFailure_);
}

QCoro::Task<void> CreateRefToolbarButton::createThenClear(QCoro::Task<void> create) {
    // The store is cleared even when this button went meanwhile.
    PendingConfirmationStore* store = store_;
    LifetimeGuard storeGuard(store);
    // If the create throws, the line below is skipped and the action stays pending. After this
    // point only the local store pointer is used, never a member.
    co_await std::move(create);
    if (store && storeGuard && store->isPresentingCreateRef()) store->setValue(std::nullopt);
}

}  // namespace nemora
