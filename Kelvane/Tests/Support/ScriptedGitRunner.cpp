#include "Support/ScriptedGitRunner.h"

#include <stdexcept>

namespace kelvane::testing {

void ScriptedGitRunner::respond(const std::string& caseName, CommandResult result) {
    std::lock_guard lock(mutex_);
    results_[caseName] = std::move(result);
}

void ScriptedGitRunner::fail(const std::string& caseName, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    errors_[caseName] = std::move(error);
}

CommandResult ScriptedGitRunner::run(const GitCommand& command, const base::CancellationToken&) {
    std::lock_guard lock(mutex_);
    const std::string name = command.caseName();
    ++runs_[name];
    arguments_.push_back(command.arguments());
    if (auto error = errors_.find(name); error != errors_.end()) std::rethrow_exception(error->second);
    auto result = results_.find(name);
    if (result == results_.end()) throw std::logic_error("no scripted result for " + name);
    return result->second;
}

void ScriptedGitRunner::streamInPiecesOf(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    pieceSize_ = bytes;
}

CommandResult ScriptedGitRunner::runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                                    const OutputSink& onOutput) {
    std::size_t pieceSize = 0;
    {
        std::lock_guard lock(mutex_);
        pieceSize = pieceSize_;
    }
    if (pieceSize == 0) return GitCommandable::runStreamingOutput(command, token, onOutput);
    CommandResult result = run(command, token);
    const std::string_view output = result.standardOutput;
    for (std::size_t at = 0; at < output.size(); at += pieceSize) onOutput(output.substr(at, pieceSize));
    result.standardOutput.clear();
    return result;
}

int ScriptedGitRunner::runCount() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [name, count] : runs_) total += count;
    return total;
}

int ScriptedGitRunner::runCount(const std::string& caseName) const {
    std::lock_guard lock(mutex_);
    auto found = runs_.find(caseName);
    return found == runs_.end() ? 0 : found->second;
}

std::vector<std::vector<std::string>> ScriptedGitRunner::arguments() const {
    std::lock_guard lock(mutex_);
    return arguments_;
}

}  // namespace kelvane::testing
