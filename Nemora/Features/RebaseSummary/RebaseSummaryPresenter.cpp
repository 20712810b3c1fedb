/*
 * Keeps one dialog in step with an optional summary in shared state. sync() opens, refills or
 * rejects it when the state signals a change, and runs once at construction. When the user closes
 * the dialog, control runs the other way and the state is cleared.
 */
#include "Features/RebaseSummary/RebaseSummaryPresenter.h"

#include "Core/Git/RepositoryUIState.h"
#include "Features/RebaseSummary/RebaseSummaryView.h"

namespace nemora {

RebaseSummaryPresenter::RebaseSummaryPresenter(RepositoryUIState& uiState, QWidget* host)
    : QObject(host), uiState_(&uiState), host_(host) {
    connect(&uiState, &RepositoryUIState::rebaseSummaryChanged, this, &RebaseSummaryPresenter::sync);
    sync();
}

RebaseSummaryPresenter::~RebaseSummaryPresenter() {
    if (sheet_) {
        sheet_->disconnect(this);
        delete sheet_.data();
    }
}

RebaseSummaryView* RebaseSummaryPresenter::sheet() const { return sheet_; }

void RebaseSummaryPresenter::sync() {
    if (!uiState_) return;
    const auto& summary = uiState_->rebaseSummary();
    if (!summary) {
        if (auto sheet = sheet_) {
            // Cleared before reject(), so the finished handler sees another sheet_ and returns
            // without writing to the state again.
            sheet_ = nullptr;
            sheet->reject();
        }
        return;
    }
    if (sheet_) {
        if (sheet_->summary().id != summary->id) sheet_->setSummary(*summary);
        return;
    }
    if (!host_) return;
    auto* sheet = new RebaseSummaryView(*summary, host_);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet_ != sheet) return;
        sheet_ = nullptr;
        if (uiState_) uiState_->setRebaseSummary(std::nullopt);
    });
    sheet_ = sheet;
    sheet->open();
}

}  // namespace nemora
