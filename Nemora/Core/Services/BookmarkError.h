#pragma once

#include "Core/Services/LocalizedError.h"

#include <stdexcept>
#include <string>

namespace nemora {

// A folder bookmark could not be made or no longer leads to a folder.
class BookmarkError : public std::runtime_error, public LocalizedError {
public:
    explicit BookmarkError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    std::optional<QString> errorDescription() const override { return message_; }

private:
    QString message_;
};

}  // namespace nemora
