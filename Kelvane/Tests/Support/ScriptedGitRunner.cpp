/*
 * Answers git commands from canned results looked up by case name, without starting git. run()
 * does the recording and the lookup. When set to deliver differently, the streaming and filling
 * variants take their output from run() and hand it over in pieces or in place; otherwise they
 * defer to the base class. One mutex guards the scripts, the records and both settings, so a test
 * can inspect the runner while other threads use it.
 */
#include "Support/ScriptedGitRunner.h"

#include <kelvane/Extensions/FileMapping.h>

#include <algorithm>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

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
    // Recorded before the lookup, so runs that end in an exception count too.
    ++runs_[name];
    arguments_.push_back(command.arguments());
    // An error wins over a result scripted for the same case.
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
        // Copied out under a short lock, because run() takes the same non-recursive mutex and
        // would deadlock if it were still held.
        std::lock_guard lock(mutex_);
        pieceSize = pieceSize_;
    }
    if (pieceSize == 0) return GitCommandable::runStreamingOutput(command, token, onOutput);
    CommandResult result = run(command, token);
    const std::string_view output = result.standardOutput;
    // substr cuts the last piece short: 10 bytes in pieces of 4 arrive as 4, 4 and 2.
    for (std::size_t at = 0; at < output.size(); at += pieceSize) onOutput(output.substr(at, pieceSize));
    result.standardOutput.clear();
    return result;
}

void ScriptedGitRunner::handOverInPlace(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    inPlace_ = bytes;
}

CommandResult ScriptedGitRunner::runFillingOutput(const GitCommand& command, const base::CancellationToken& token,
                                                  OutputRoom& into) {
    std::size_t pieceSize = 0, inPlace = 0;
    {
        std::lock_guard lock(mutex_);
        pieceSize = pieceSize_;
        inPlace = inPlace_;
    }
    if (inPlace == 0 || !into.keepsInPlace()) return GitCommandable::runFillingOutput(command, token, into);
    CommandResult result = run(command, token);
    const std::string output = std::exchange(result.standardOutput, {});
    const int file = ::memfd_create("scripted-output", MFD_CLOEXEC);
    if (file < 0) throw std::runtime_error("no file in memory");
    const bool written = output.empty() || ::write(file, output.data(), output.size()) == static_cast<ssize_t>(output.size());
    // Empty output still asks for one byte, since mmap rejects a zero length.
    const auto mapping = FileMapping::map(file, 0, std::max<std::size_t>(output.size(), 1));
    ::close(file);
    if (!written || !mapping) throw std::runtime_error("cannot map the output");
    const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(output.size(), 1) : pieceSize;
    for (std::size_t at = 0; at < output.size(); at += step) {
        const std::size_t size = std::min(step, output.size() - at);
        // Only where a piece starts is compared: with 10 bytes, pieces of 4 and inPlace 5, those
        // at 0 and 4 are offered in place and the one at 8 is copied. A piece that keep() turns
        // down is copied as well.
        if (at < inPlace && into.keep(std::string_view(mapping->data() + at, size), mapping)) continue;
        into.fill(std::string_view(output).substr(at, size));
    }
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
