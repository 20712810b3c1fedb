#pragma once

#include <QString>

#include <optional>

namespace nemora {

// Mixed into the application's own exception types: the text the error alert
// shows. Without a description the alert falls back to `what()`.
class LocalizedError {
public:
    virtual ~LocalizedError() = default;
    virtual std::optional<QString> errorDescription() const = 0;
};

}  // namespace nemora
