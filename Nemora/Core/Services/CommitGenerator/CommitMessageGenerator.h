#pragma once

#include "Core/Services/CommitGenerator/CommitMessageGeneratorProtocol.h"
#include "Core/Services/CommitGenerator/CommitMessageService.h"

#include <memory>

namespace nemora {

class SupabaseTokenProvider;

// Generates commit messages through the language-model backend and tells
// whether a generation runs. Lives on the GUI thread.
class CommitMessageGenerator final : public CommitMessageGeneratorProtocol {
    Q_OBJECT

public:
    // Over the given session, or the process's when none is given, and the
    // configured backend.
    explicit CommitMessageGenerator(std::shared_ptr<SupabaseTokenProvider> tokenProvider = nullptr,
                                    QObject* parent = nullptr);
    // Over a service built elsewhere (tests configure theirs).
    explicit CommitMessageGenerator(std::unique_ptr<CommitMessageService> commitMessageService,
                                    QObject* parent = nullptr);

    bool isResponding() const override { return isResponding_; }

    // Runs the service; isResponding is true from the call until it returns
    // or throws. Errors pass through unchanged. Overlapping calls are not
    // prevented: the first to end clears the flag.
    QCoro::Task<CommitMessage> generate(QString diff, std::optional<QString> branch, QStringList recentMessages,
                                        int verbosity, base::CancellationToken token = base::CancellationToken::none()) override;

    CommitMessageService& commitMessageService() { return *commitMessageService_; }

private:
    void setIsResponding(bool value);

    std::unique_ptr<CommitMessageService> commitMessageService_;
    bool isResponding_ = false;
};

}  // namespace nemora
