/*
 * Runs git through `env`, which adds the command's own variables to the inherited environment, and
 * counts each run under its case name before git starts. The mutex guards only the counts and is
 * released before the process runs, so parallel runs do not wait for each other.
 */
#include "Support/SimpleGitRunner.h"

#include "Support/Subprocess.h"

namespace kelvane::testing {

CommandResult SimpleGitRunner::run(const GitCommand& command, const base::CancellationToken& token) {
    // A throw here leaves the counts untouched; the token is not looked at again once git has
    // started.
    token.throwIfCancelled();
    command.validate();
    {
        std::lock_guard lock(mutex_);
        ++runs_[command.caseName()];
    }
    std::vector<std::string> argv{"env"};
    for (const auto& [name, value] : command.environment()) argv.push_back(name + "=" + value);
    argv.push_back("git");
    for (auto& argument : command.arguments()) argv.push_back(std::move(argument));
    ProcessOutput output = runProcess(argv, repository_, command.stdinData().value_or(""));
    return CommandResult(std::move(output.out), std::move(output.err), output.exitCode);
}

int SimpleGitRunner::runCount() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [name, count] : runs_) total += count;
    return total;
}

int SimpleGitRunner::runCount(const std::string& caseName) const {
    std::lock_guard lock(mutex_);
    auto found = runs_.find(caseName);
    return found == runs_.end() ? 0 : found->second;
}

}  // namespace kelvane::testing
