#pragma once

#include "Core/Services/ErrorReporting.h"

#include <QObject>
#include <QString>

namespace nemora {

// The one application-wide error alert: its text and whether it is up. The
// view sets `isShowing` back to false when the user dismisses it.
class ErrorPresenter : public QObject, public ErrorReporting {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool isShowing READ isShowing WRITE setIsShowing NOTIFY isShowingChanged)

public:
    explicit ErrorPresenter(QObject* parent = nullptr);

    const QString& message() const { return message_; }
    void setMessage(const QString& message);

    bool isShowing() const { return isShowing_; }
    void setIsShowing(bool isShowing);

    // Shows the alert with the error's message (replacing one already up);
    // cancellations are ignored.
    void showAlert(std::exception_ptr error) override;

signals:
    void messageChanged();
    void isShowingChanged();

private:
    QString message_;
    bool isShowing_ = false;
};

}  // namespace nemora
