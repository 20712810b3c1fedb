#include "Support/FakeGitRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace nemora::testing {

std::string FakeGitRepository::Call::text() const {
    std::string result = operation + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) result += ", ";
        result += arguments[i];
    }
    return result + ")";
}

FakeGitRepository::FakeGitRepository(std::filesystem::path url)
    : url_(std::move(url)), publisher_(kelvane::GitEventPublisher::create()) {}

FakeGitRepository::~FakeGitRepository() {
    std::vector<std::shared_ptr<HoldState>> holds;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        for (const auto& weak : holds_) {
            if (auto hold = weak.lock()) holds.push_back(std::move(hold));
        }
    }
    for (const auto& hold : holds) abandon(*hold);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inFlight_ == 0; });
}

FakeGitRepository::InFlight::InFlight(FakeGitRepository& fake) : fake_(fake) {
    std::lock_guard lock(fake_.mutex_);
    ++fake_.inFlight_;
}

FakeGitRepository::InFlight::~InFlight() {
    // Notified under the lock: once it is released the destructor may run.
    std::lock_guard lock(fake_.mutex_);
    --fake_.inFlight_;
    fake_.changed_.notify_all();
}

void FakeGitRepository::sendEvent(const kelvane::GitEvent& event) { publisher_->send(event); }

std::size_t FakeGitRepository::eventStreamCount() const { return publisher_->registrationCount(); }

std::vector<FakeGitRepository::Call> FakeGitRepository::calls() const {
    std::lock_guard lock(mutex_);
    std::vector<Call> result;
    result.reserve(log_.size());
    for (const auto& entry : log_) result.push_back(entry.call);
    return result;
}

std::vector<std::string> FakeGitRepository::callLog() const {
    std::vector<std::string> result;
    for (const auto& call : calls()) result.push_back(call.text());
    return result;
}

void FakeGitRepository::clearCalls() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

bool FakeGitRepository::waitUntil(std::mutex& mutex, std::condition_variable& changed,
                                  const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, condition);
    }
    // On the GUI thread the awaited call may first need queued work to run.
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::milliseconds(2), condition)) return true;
        if (elapsed.elapsed() > timeout.count()) return false;
    }
}

void FakeGitRepository::abandon(HoldState& state) {
    {
        std::lock_guard lock(state.mutex);
        if (state.released) return;
        state.abandoned = true;
        state.released = true;
    }
    state.changed.notify_all();
}

bool FakeGitRepository::enter(HoldState& state) {
    std::unique_lock lock(state.mutex);
    if (state.abandoned) return false;
    state.entered = true;
    state.changed.notify_all();
    state.changed.wait(lock, [&state] { return state.released; });
    return true;
}

std::string FakeGitRepository::describe(const std::string& text) { return text; }

std::string FakeGitRepository::describe(const std::optional<std::string>& text) { return text ? *text : "none"; }

std::string FakeGitRepository::describe(bool flag) { return flag ? "true" : "false"; }

std::string FakeGitRepository::describe(std::int64_t number) { return std::to_string(number); }

std::string FakeGitRepository::describe(const std::optional<std::int64_t>& number) {
    return number ? std::to_string(*number) : "none";
}

std::string FakeGitRepository::describe(const std::vector<std::string>& texts) {
    std::string result = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) result += ", ";
        result += texts[i];
    }
    return result + "]";
}

std::string FakeGitRepository::describe(const std::filesystem::path& path) { return path.string(); }

std::string FakeGitRepository::describe(const kelvane::DiffHunk& hunk) {
    // The header keeps a trailing space after "@@".
    std::string header = hunk.header;
    while (!header.empty() && header.back() == ' ') header.pop_back();
    return header;
}

std::string FakeGitRepository::describe(const kelvane::WorkingTreeFile& file) { return file.path(); }

std::string FakeGitRepository::describe(kelvane::ResetMode mode) {
    switch (mode) {
    case kelvane::ResetMode::soft: return "soft";
    case kelvane::ResetMode::mixed: return "mixed";
    case kelvane::ResetMode::hard: return "hard";
    }
    return "unknown";
}

std::string FakeGitRepository::describe(const kelvane::GitWorkflow& workflow) {
    std::vector<std::string> commands;
    for (const auto& command : workflow.commands) commands.emplace_back(command.caseName());
    return workflow.name.value_or("unnamed") + " " + describe(commands);
}

}  // namespace nemora::testing
