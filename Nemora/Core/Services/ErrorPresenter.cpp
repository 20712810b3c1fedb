/*
 * Turns a failure into alert state that a view can bind to. The text is set before the flag, so a
 * view that reacts to isShowingChanged already finds the new message.
 */
#include "Core/Services/ErrorPresenter.h"

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Observable.h"

namespace nemora {

ErrorPresenter::ErrorPresenter(QObject* parent) : QObject(parent) {}

void ErrorPresenter::setMessage(const QString& message) {
    if (assignIfChanged(message_, message)) emit messageChanged();
}

void ErrorPresenter::setIsShowing(bool isShowing) {
    if (assignIfChanged(isShowing_, isShowing)) emit isShowingChanged();
}

void ErrorPresenter::showAlert(std::exception_ptr error) {
    if (isCancellation(error)) return;
    setMessage(errorMessage(error));
    setIsShowing(true);
}

}  // namespace nemora
