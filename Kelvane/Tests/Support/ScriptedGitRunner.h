#pragma once

#include <kelvane/GitCommand/GitCommandable.h>

#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelvane::testing {

// A runner that answers each command case with a canned result (or throws a
// canned error) and records what it was asked to run.
class ScriptedGitRunner : public GitCommandable {
public:
    // Answers every run of the command case `caseName` (as GitCommand::caseName gives it).
    void respond(const std::string& caseName, CommandResult result);
    void fail(const std::string& caseName, std::exception_ptr error);
    // Streamed output then arrives in pieces of this many bytes, as from a
    // pipe; 0 (the default) hands it over whole.
    void streamInPiecesOf(std::size_t bytes);
    // Output filled into a room that keeps bytes in place is then handed
    // over from a file in memory, its first `bytes` where they lie and the
    // rest copied, as a runner does past its mapping's room; 0 (the
    // default) copies all of it.
    void handOverInPlace(std::size_t bytes);

    using GitCommandable::run;
    CommandResult run(const GitCommand& command, const base::CancellationToken& token) override;
    CommandResult runStreamingOutput(const GitCommand& command, const base::CancellationToken& token,
                                     const OutputSink& onOutput) override;
    CommandResult runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                   OutputRoom& into) override;

    int runCount() const;
    int runCount(const std::string& caseName) const;
    std::vector<std::vector<std::string>> arguments() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, CommandResult> results_;
    std::map<std::string, std::exception_ptr> errors_;
    std::map<std::string, int> runs_;
    std::vector<std::vector<std::string>> arguments_;
    std::size_t pieceSize_ = 0;
    std::size_t inPlace_ = 0;
};

}  // namespace kelvane::testing
