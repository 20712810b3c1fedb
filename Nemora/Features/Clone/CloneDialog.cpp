#include "Features/Clone/CloneDialog.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace nemora {

CloneDialog::CloneDialog(CloneView::OnClone onClone, GitHubAuthManager* authManager, QWidget* parent, Clock& clock)
    : QDialog(parent), form_(new CloneView(std::move(onClone), this, clock)) {
    setWindowModality(Qt::WindowModal);
    if (authManager) form_->followProvider(*authManager);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
    connect(form_, &CloneView::dismissRequested, this, &QDialog::accept);
}

void CloneDialog::keyPressEvent(QKeyEvent* event) {
    // Return belongs to the form's clone button, which refuses while it cannot
    // clone; the dialog's own handling would press some other button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CloneDialog::reject() {
    // The form cannot stop a running clone, so it cannot be closed under one.
    if (form_->isCloning()) return;
    QDialog::reject();
}

CloneDialog* CloneDialog::presentAnchored(QWidget* anchor, CloneView::OnClone onClone,
                                          GitHubAuthManager* authManager) {
    auto* dialog = new CloneDialog(std::move(onClone), authManager, anchor ? anchor->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::FramelessWindowHint);
    dialog->adjustSize();
    if (anchor) {
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        dialog->move(below.x() - dialog->width() / 2, below.y() + 4);
    }
    dialog->open();
    return dialog;
}

}  // namespace nemora
