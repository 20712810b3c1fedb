#pragma once

#include "Core/Utilities/Clock.h"
#include "Features/Clone/CloneView.h"

#include <QDialog>

namespace nemora {

class GitHubAuthManager;

// Hosts the clone form: as the window's sheet, or anchored under the control
// that asked for it (the picker's and the sidebar's clone buttons). Either
// way a window-modal dialog, not a popup: a popup would close as soon as the
// folder chooser opens. Closes when the form asks to; the presented ones are
// deleted when closed.
class CloneDialog : public QDialog {
    Q_OBJECT

public:
    // Without an auth manager the placeholder names GitHub's host.
    CloneDialog(CloneView::OnClone onClone, GitHubAuthManager* authManager, QWidget* parent,
                Clock& clock = Clock::steady());

    CloneView* form() const { return form_; }

    // Opened just under `anchor`.
    static CloneDialog* presentAnchored(QWidget* anchor, CloneView::OnClone onClone, GitHubAuthManager* authManager);

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CloneView* form_;
};

}  // namespace nemora
