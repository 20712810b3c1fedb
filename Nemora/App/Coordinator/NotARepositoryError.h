#pragma once

#include "Core/Services/LocalizedError.h"
#include "Core/Utilities/Localized.h"

#include <QDir>
#include <QUrl>

#include <stdexcept>

namespace nemora {

// A folder the user chose to open holds no repository. Said in the user's
// terms, naming the folder, instead of with git's own message.
class NotARepositoryError : public std::runtime_error, public LocalizedError {
public:
    explicit NotARepositoryError(const QUrl& folder)
        : std::runtime_error("not a repository"),
          message_(Localized(QStringLiteral("workspace.open.notARepository"),
                             QDir::toNativeSeparators(QDir::cleanPath(folder.toLocalFile())))) {}

    std::optional<QString> errorDescription() const override { return message_; }
    const char* what() const noexcept override { return "not a repository"; }

private:
    QString message_;
};

}  // namespace nemora
