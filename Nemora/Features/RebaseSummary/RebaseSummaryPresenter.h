#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace nemora {

class RebaseSummaryView;
class RepositoryUIState;

// Shows the rebase summary as a window-modal sheet over `host` while the
// screen state holds one; a newer summary replaces the sheet's rows, and
// closing the sheet clears the stored summary. A child of `host`; GUI thread.
class RebaseSummaryPresenter : public QObject {
    Q_OBJECT

public:
    RebaseSummaryPresenter(RepositoryUIState& uiState, QWidget* host);
    ~RebaseSummaryPresenter() override;

    // The open sheet, null while closed.
    RebaseSummaryView* sheet() const;

private:
    void sync();

    QPointer<RepositoryUIState> uiState_;
    QPointer<QWidget> host_;
    QPointer<RebaseSummaryView> sheet_;
};

}  // namespace nemora
