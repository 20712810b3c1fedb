#pragma once

#include "Core/Services/CommitGenerator/CommitMessageGeneratorProtocol.h"
#include "Core/Utilities/Observable.h"
#include "Support/ManualEvent.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nemora::testing {

// Stands in for the language-model generator: answers with a scripted message
// or error, remembers each request, and can keep a request "at the backend"
// until the test releases it (isResponding stays true meanwhile).
class FakeCommitMessageGenerator final : public CommitMessageGeneratorProtocol {
public:
    struct Request {
        QString diff;
        std::optional<QString> branch;
        QStringList recentMessages;
        int verbosity = 0;
    };

    CommitMessage answer{"Generated title", "Generated body"};
    std::exception_ptr failure;
    std::vector<Request> requests;

    bool isResponding() const override { return isResponding_; }

    // The next request waits until release().
    void hold() { holdNext_ = true; }
    void release() {
        if (auto gate = gate_) gate->set();
    }
    bool isHeld() const { return gate_ && gate_->waiterCount() > 0; }

    QCoro::Task<CommitMessage> generate(QString diff, std::optional<QString> branch, QStringList recentMessages,
                                        int verbosity, base::CancellationToken token) override {
        requests.push_back(Request{diff, branch, recentMessages, verbosity});
        setIsResponding(true);
        struct Clear {
            FakeCommitMessageGenerator* self;
            ~Clear() { self->setIsResponding(false); }
        } clear{this};
        if (std::exchange(holdNext_, false)) {
            auto gate = std::make_shared<ManualEvent>();
            gate_ = gate;
            co_await gate->wait();
        }
        token.throwIfCancelled();
        if (failure) std::rethrow_exception(failure);
        co_return answer;
    }

private:
    void setIsResponding(bool value) {
        if (assignIfChanged(isResponding_, value)) emit isRespondingChanged();
    }

    bool isResponding_ = false;
    bool holdNext_ = false;
    std::shared_ptr<ManualEvent> gate_;
};

}  // namespace nemora::testing
