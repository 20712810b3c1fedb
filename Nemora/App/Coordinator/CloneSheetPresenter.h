#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace nemora {

class AppCoordinator;
class CloneDialog;

// Shows the clone form as the window's sheet while the coordinator asks for
// it (the clone menu command); the form clones through the coordinator with
// the source `button`, and closing the sheet (a success or a cancel) clears
// the request. A child of `host`; GUI thread.
class CloneSheetPresenter : public QObject {
    Q_OBJECT

public:
    CloneSheetPresenter(AppCoordinator& coordinator, QWidget* host);
    ~CloneSheetPresenter() override;

    // The open sheet, null while closed.
    CloneDialog* sheet() const;

private:
    void sync();

    QPointer<AppCoordinator> coordinator_;
    QPointer<QWidget> host_;
    QPointer<CloneDialog> sheet_;
};

}  // namespace nemora
