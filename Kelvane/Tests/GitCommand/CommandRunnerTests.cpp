/*
 * Drives the runner that starts git as a child process, partly with the installed git and mostly
 * with small shell scripts put in its place. A typical test writes a script, runs a command
 * through the runner and compares the output, error text, exit code or thrown error. Scripts and
 * tests signal each other through files named after the script, such as "$0.pid" or "$0.seen".
 * With a script, the command passed mainly selects how the output is read: whole, in batches, in
 * pieces or as commits. Some tests change environment variables or signal handling for the whole
 * process and restore them, so tests must not share a process in parallel.
 */
#include <kelvane/GitCommand/CommandRunner.h>

#include <base/CancellationError.h>
#include <kelvane/Extensions/FileMapping.h>
#include <kelvane/Extensions/UsableCores.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/Models/CloneProgress.h>
#include "Support/GitFixture.h"
#include "Support/StandInGit.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <system_error>
#include <thread>

namespace command_runner_tests {

using kelvane::CommandResult;
using kelvane::CommandRunner;
using kelvane::Commit;
using kelvane::GitCommand;
using kelvane::GitError;
using kelvane::testing::GitFixture;
using kelvane::testing::writeStandInGit;

namespace fs = std::filesystem;

namespace {

// Takes git's output into rooms of at most `most` bytes.
class StringRoom final : public kelvane::OutputRoom {
public:
    // Which bytes handed over where git wrote them the room keeps: none
    // (then none are offered), all, or every other piece (the rest copied).
    enum class Keeping { none, all, everyOther };

    // The limit applies to one room, not to the whole output, so a test can force many small
    // rooms. By default nothing is kept in place and the output has to come through room and
    // filled.
    explicit StringRoom(std::size_t most, Keeping keeping = Keeping::none) : most_(most), keeping_(keeping) {}
    // Hands out the bytes after filled_, at most most_ of them. With 10 bytes filled, 100 wanted
    // and a limit of 64, the string grows to 74 and the room is 64 long. Resizing may move the
    // string's memory, so a span from an earlier call must not be used after the next one.
    std::span<char> room(std::size_t wanted) override {
        bytes_.resize(filled_ + std::min(wanted, most_));
        return {bytes_.data() + filled_, bytes_.size() - filled_};
    }
    void filled(std::size_t count) override { filled_ += count; }
    bool keepsInPlace() const override { return keeping_ != Keeping::none; }
    // Takes a piece that lies in the mapped file. Returning false declines it, and the same bytes
    // must then arrive through room and filled, or the text compared at the end would have a hole.
    // The bytes are copied here, so this sink does not need the mapping after the call.
    bool keep(std::string_view bytes, const std::shared_ptr<const kelvane::FileMapping>& mapping) override {
        EXPECT_NE(keeping_, Keeping::none);
        EXPECT_TRUE(mapping && mapping->holds(bytes.data(), bytes.size()));
        // offered_ counts only in the everyOther mode, because && stops before it otherwise.
        // Offers 0, 2 and 4 are taken and 1, 3 and 5 declined, so kept and copied pieces have to
        // interleave in the right order.
        if (keeping_ == Keeping::everyOther && offered_++ % 2 == 1) return false;
        // Cuts off what is left of a room that was given but not filled; otherwise append would
        // put the piece after that unused tail.
        bytes_.resize(filled_);
        bytes_.append(bytes);
        filled_ += bytes.size();
        ++kept_;
        return true;
    }
    // A room given need not be filled: only what was is taken.
    std::string text() const { return bytes_.substr(0, filled_); }
    int kept() const { return kept_; }

private:
    std::string bytes_;
    std::size_t most_;
    Keeping keeping_;
    std::size_t filled_ = 0;
    int offered_ = 0;
    int kept_ = 0;
};

// A file that does not exist reads as an empty string, which waitForFile counts on while the
// script has not written yet.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Waits (bounded) for a file that a stand-in writes, returning its content.
std::string waitForFile(const fs::path& path) {
    // Polls up to 1000 times, 10 ms apart, so for about ten seconds. The final line feed is the
    // sign that the write is complete: half of a pid would name some other process. After a
    // timeout the callers' std::stoi throws on the empty string.
    for (int i = 0; i < 1000; ++i) {
        std::string content = readFile(path);
        if (!content.empty() && content.back() == '\n') return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no file " << path;
    return {};
}

// What "seq <first> <last>" prints.
std::string seqOutput(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text += std::to_string(i) + "\n";
    return text;
}

// Drops order and repeats, which suits the output of env, where only the presence of a line
// matters.
std::set<std::string> linesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// Keeps order and repeats for tests that look at lines by position. A line feed at the very end
// adds no empty line, so "a\nb\n" gives two entries.
std::vector<std::string> orderedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Changes environment variables for one test and restores them at the end of the scope. The
// environment is shared by the whole process, so no other thread may read it while set or the
// destructor runs.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv, since the pointer from getenv may no longer hold
        // once the variable changes. An empty optional records that the variable was not set, so
        // that it is removed later and not left behind with some value.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        // Goes backwards so that a name set twice ends up with the value saved first, the one from
        // before the test.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Reads until next yields no commit. An error that ends the stream comes out of next and passes
// through here, which the tests of failed logs rely on; the commits gathered before it are then
// lost.
std::vector<Commit> drain(kelvane::AsyncStream<Commit>& stream) {
    std::vector<Commit> commits;
    while (auto commit = stream.next()) commits.push_back(std::move(*commit));
    return commits;
}

// A full-length object id made of `kind` and the number.
std::string objectId(char kind, int n) {
    // The result is 40 characters, the length of a SHA-1 id in hex: kind 'a' and number 12 give
    // 'a', 37 zeros and "12". A kind from 'a' to 'f' keeps it valid hex, and different numbers
    // give different ids.
    const std::string digits = std::to_string(n);
    return std::string(1, kind) + std::string(39 - digits.size(), '0') + digits;
}

// Adds whole lines until the size is reached, so the text can run a few bytes over. The numbered
// lines make a lost, repeated or shifted piece show up in a comparison.
std::string largeText(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + " of a big patch\n";
    return text;
}

class CommandRunnerTest : public ::testing::Test {
protected:
    GitFixture fixture{false};

    fs::path standInPath() const { return fixture.root() / "bin" / "git"; }

    // Writes the body as the script at standInPath and returns a runner whose single candidate is
    // that path. Because the path is shared, a later writeStandInGit or a second standIn call
    // changes what runners made earlier will run, and several tests use this to swap the script.
    std::unique_ptr<CommandRunner> standIn(const std::string& body) {
        fs::path path = writeStandInGit(standInPath(), body);
        return std::make_unique<CommandRunner>(fixture.repo(), CommandRunner::GitLookup{{path}, ""});
    }
};

}  // namespace

TEST_F(CommandRunnerTest, ProgressLinesSplitAtCarriageReturnsAndLineFeeds) {
    auto runner = standIn(R"(printf 'a\r\rb\n' >&2; printf 'c\r\ne\377\n' >&2; printf 'last' >&2)");
    std::vector<std::string> lines;
    CommandResult result =
        runner->run(GitCommand::Status{}, base::CancellationToken::none(), [&](const std::string& line) { lines.push_back(line); });
    // The two returns after "a" enclose an empty piece, which is not reported, and "\r\n" after
    // "c" ends one line, not two. Octal 377 is a byte that UTF-8 never uses and becomes U+FFFD,
    // the bytes EF BF BD. "last" has no line end and is delivered when the error output closes.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "e\xEF\xBF\xBD", "last"}));
    const std::string rawError = "a\r\rb\nc\r\ne\xEF\xBF\xBD\nlast";
    // Only the handler sees split lines. The stored error text keeps each return and line feed,
    // with nothing but the ill-formed byte replaced, and is the same when no handler is given.
    EXPECT_EQ(result.standardError, rawError);
    EXPECT_EQ(runner->run(GitCommand::Status{}).standardError, rawError);

    writeStandInGit(standInPath(), "exit 0");
    lines.clear();
    runner->run(GitCommand::Status{}, base::CancellationToken::none(), [&](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(lines.empty());
}

TEST_F(CommandRunnerTest, ProgressArrivesWhileGitIsStillRunning) {
    // The stand-in only finishes once the handler has seen its first line.
    auto runner = standIn(R"(printf 'Receiving objects:  10%% (1/10)\r' >&2
i=0; while [ ! -e "$0.seen" ]; do i=$((i+1)); [ $i -gt 1000 ] && exit 1; sleep 0.01; done
printf 'Receiving objects: 100%% (10/10), done.\n' >&2)");
    const fs::path seen = standInPath().string() + ".seen";
    std::vector<std::string> lines;
    // The handler creates the file the script polls for, up to 1000 rounds of 0.01 s. A runner
    // that passed lines on only after git's exit would leave the script waiting until it ends with
    // status 1, which the exit code check below catches.
    CommandResult result = runner->run(GitCommand::Status{}, base::CancellationToken::none(), [&](const std::string& line) {
        lines.push_back(line);
        std::ofstream{seen};
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"Receiving objects:  10% (1/10)", "Receiving objects: 100% (10/10), done."}));
}

TEST_F(CommandRunnerTest, LargeInputAndOutputFlowBothWaysWithoutDeadlock) {
    // The stand-in fills its error pipe before it reads a byte of input, then
    // echoes all of the input back.
    auto runner = standIn("head -c 1000000 /dev/zero | tr '\\0' e >&2; cat");
    // Both the 8 MB of input and the million error bytes are far more than a Linux pipe holds by
    // default, 64 KB. A runner that wrote all the input before reading would block on the script,
    // which is itself blocked on its error pipe.
    const std::string patch = largeText(8 * 1024 * 1024);
    CommandResult result = runner->run(GitCommand::ApplyPatch{patch});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError.size(), 1000000u);
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not megabytes of text.
    EXPECT_TRUE(result.standardOutput == patch) << "echoed input differs, size " << result.standardOutput.size();
}

TEST_F(CommandRunnerTest, ListingsTakenInBatchesArriveWholeHoweverGitWritesAndEnds) {
    // Listings are read in batches while git's error output is open; each
    // case ends that differently, and more output than the pipe holds comes.
    const std::string numbers = seqOutput(1, 300000);
    // The numbers up to 150000 take 938895 bytes and those up to 300000 take 1988895, both many
    // times the 65536 bytes of a default Linux pipe, so the runner must read while the script
    // writes.
    const std::string firstHalf = seqOutput(1, 150000);
    struct Case {
        const char* body;
        std::string output;
        std::string error;
        // Output kept where git wrote it is what git wrote until it exited.
        std::optional<std::string> keptOutput;
    };
    const Case cases[] = {
        {"seq 1 300000; echo done >&2", numbers, "done\n", {}},
        {"echo warn >&2; seq 1 150000; echo more >&2; seq 150001 300000", numbers, "warn\nmore\n", {}},
        // Error output closed first: the rest is read as it comes.
        {"exec 2>&-; sleep 0.05; seq 1 300000", numbers, "", {}},
        // A child keeps both pipes after git has gone.
        {"(sleep 0.1; seq 1 150000) &", firstHalf, "", ""},
        {"seq 1 150000; exit 5", firstHalf, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto runner = standIn(c.body);
        // Guards the premise of the test: if this command were no longer read in batches, the
        // cases below could pass without touching that path.
        ASSERT_TRUE(GitCommand(GitCommand::ShowRef{}).outputIsTakenInBatches());
        std::string streamed;
        const CommandResult result = runner->runStreamingOutput(
            GitCommand::ShowRef{}, base::CancellationToken::none(), [&](std::string_view bytes) { streamed.append(bytes); });
        EXPECT_TRUE(streamed == c.output) << streamed.size() << " bytes";
        EXPECT_EQ(result.standardError, c.error);
        // The expected code is taken from the script's text, so a new case with another exit
        // status needs a change here as well.
        EXPECT_EQ(result.exitCode, std::string_view(c.body).ends_with("exit 5") ? 5 : 0);
        // Read straight into a sink's rooms, larger and smaller than a read,
        // or kept where git wrote them, all or in part.
        using Keeping = StringRoom::Keeping;
        // A limit of 64 << 10 is 65536 bytes, so the 1988895-byte listing needs at least 31 rooms,
        // while 16 << 20 is 16777216 bytes and could hold it in one.
        for (const auto& [most, keeping] : std::vector<std::pair<std::size_t, Keeping>>{
                 {std::size_t{64} << 10, Keeping::none},
                 {std::size_t{16} << 20, Keeping::none},
                 {std::size_t{16} << 20, Keeping::all},
                 {std::size_t{64} << 10, Keeping::everyOther}}) {
            StringRoom room(most, keeping);
            const CommandResult filled = runner->runFillingOutput(GitCommand::ShowRef{}, base::CancellationToken::none(), room);
            // The case with a background child expects different text once pieces are kept. The
            // shell exits at once and the child writes 0.1 s later: a read of the pipe goes on
            // until the child closes it, but kept output ends with git's exit.
            const std::string& expected = keeping != Keeping::none && c.keptOutput ? *c.keptOutput : c.output;
            EXPECT_TRUE(room.text() == expected)
                << room.text().size() << " bytes in rooms of " << most << ", keeping " << static_cast<int>(keeping);
            EXPECT_EQ(filled.standardError, c.error);
            EXPECT_EQ(filled.exitCode, result.exitCode);
            // Output that went to the sink must not be collected in the result a second time.
            EXPECT_TRUE(filled.standardOutput.empty());
            // The text would also match if the runner had copied everything, so the count has to
            // show that some piece was really taken in place.
            if (keeping == Keeping::all && !expected.empty()) {
                EXPECT_GT(room.kept(), 0);
            }
        }
        // Kept in place when nothing streams it.
        const CommandResult kept = runner->run(GitCommand::LsFilesStaged{});
        // Compared with output and not keptOutput, so for a plain run even the text that the
        // background child writes after the shell has gone must be there.
        EXPECT_TRUE(kept.standardOutput == c.output) << kept.standardOutput.size() << " bytes";
    }
}

TEST_F(CommandRunnerTest, DiffsReadWhileGitWritesArriveWholeHoweverGitWritesAndEnds) {
    // A diff is read while git writes it, in pieces, however git paces its
    // writes, whatever it says on standard error and however it ends; from a
    // thread on one core as well, which reads it another way.
    const std::string numbers = seqOutput(1, 600000);
    const std::string firstHalf = seqOutput(1, 300000);
    struct Case {
        const char* body;
        std::string output;
        std::string error;
        int exitCode;
    };
    const Case cases[] = {
        // The last bytes written as git exits.
        {"exec seq 1 600000", numbers, "", 0},
        {"sleep 0.05; exec seq 1 600000", numbers, "", 0},
        {"sleep 0.05; seq 1 300000; sleep 0.05; echo mid >&2; seq 300001 600000", numbers, "mid\n", 0},
        // Error output closed while git goes on writing.
        {"exec 2>&-; seq 1 300000; sleep 0.05; seq 300001 600000", numbers, "", 0},
        {"seq 1 300000; echo bad >&2; exit 128", firstHalf, "bad\n", 128},
        // What was written stays, also where it is read in place later.
        {"seq 1 600000; truncate -s 0 /dev/stdout 2>/dev/null; true", numbers, "", 0},
        {"true", "", "", 0},
    };
    // Kept, the pieces past the first 256 KB lie in a view of the file git
    // wrote, where they stay readable after the run.
    const GitCommand diff = GitCommand::Diff{"file.txt", false, false, false};
    for (const bool keeping : {false, true}) {
    for (const bool oneCore : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.body) + (oneCore ? " (one core)" : "") + (keeping ? " (kept)" : ""));
            auto runner = standIn(c.body);
            std::string streamed;
            std::size_t pieces = 0;
            std::vector<std::pair<std::string_view, std::shared_ptr<const kelvane::FileMapping>>> kept;
            // Starts at -1, an exit code no case expects. A failed ASSERT in the thread below only
            // leaves its lambda, and the untouched result then cannot pass for a finished run.
            CommandResult result("", "", -1);
            // The run gets a thread of its own because the core setting belongs to a thread; made
            // on the test's thread it would stay in force for the cases that follow.
            std::thread reading([&] {
                if (oneCore) {
                    cpu_set_t set;
                    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
                    // Looks for the lowest core the thread is already allowed to use, since core 0
                    // may lie outside that set, for example in a container.
                    int first = 0;
                    while (!CPU_ISSET(first, &set)) ++first;
                    CPU_ZERO(&set);
                    CPU_SET(first, &set);
                    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
                }
                if (keeping) {
                    // A piece that comes without a mapping is copied during the call. One with a
                    // mapping is stored as a bare view, and the shared pointer beside it keeps the
                    // mapping alive until the view is read after the run.
                    result = runner->runKeepingOutput(diff, base::CancellationToken::none(),
                                                      [&](std::string_view bytes, const auto& mapping) {
                                                          EXPECT_FALSE(bytes.empty());
                                                          if (mapping) {
                                                              EXPECT_TRUE(mapping->holds(bytes.data(), bytes.size()));
                                                              kept.emplace_back(bytes, mapping);
                                                          } else {
                                                              streamed.append(bytes);
                                                          }
                                                          ++pieces;
                                                      });
                    return;
                }
                result = runner->runStreamingOutput(diff, base::CancellationToken::none(), [&](std::string_view bytes) {
                    EXPECT_FALSE(bytes.empty());
                    streamed.append(bytes);
                    ++pieces;
                });
            });
            reading.join();
            // In place only after the copied start, and one after another.
            for (std::size_t i = 0; i < kept.size(); ++i) {
                // On the first round streamed holds just the copied start, which must be at least
                // 262144 bytes. Later rounds have the kept pieces added, so it is the first round
                // that really tests the limit.
                EXPECT_GE(streamed.size(), 256u << 10);
                if (i > 0) {
                    EXPECT_EQ(kept[i - 1].first.data() + kept[i - 1].first.size(), kept[i].first.data());
                }
                streamed.append(kept[i].first);
            }
            EXPECT_TRUE(streamed == c.output) << streamed.size() << " bytes";
            EXPECT_EQ(result.standardError, c.error);
            EXPECT_EQ(result.exitCode, c.exitCode);
            if (c.output.size() > 1000000) {
                EXPECT_GT(pieces, 1u);
                // An equality, so it fails in both directions: pieces must be kept when the caller
                // asks for it, the thread may use several cores and more than two are usable, and
                // must not be kept otherwise. A case with little output is left out of this check.
                EXPECT_EQ(!kept.empty(), keeping && !oneCore && kelvane::usableCores() > 2);
            }
        }
    }
    }
}

TEST_F(CommandRunnerTest, CancellingADiffReadWhileGitWritesStopsGitAtOnce) {
    // The pid is written after the numbers and before exec, which turns the shell into the sleep
    // without changing its pid. The number in the file is therefore that of the process the runner
    // started, and it is still running when the test cancels.
    auto runner = standIn("seq 1 100000; echo $$ > \"$0.pid\"; exec sleep 600");
    base::CancellationToken token;
    std::size_t bytes = 0;
    auto running = std::async(std::launch::async, [&] {
        return runner->runStreamingOutput(GitCommand::Diff{"file.txt", false, false, false}, token,
                                          [&](std::string_view piece) { bytes += piece.size(); });
    });
    const pid_t pid = std::stoi(waitForFile(standInPath().string() + ".pid"));
    const auto start = std::chrono::steady_clock::now();
    token.cancel();
    EXPECT_THROW(running.get(), base::CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Signal 0 sends nothing and only asks whether the pid exists. It would succeed for a zombie
    // too, so -1 means that git was ended and also reaped before the exception reached the caller.
    EXPECT_EQ(kill(pid, 0), -1);
}

TEST_F(CommandRunnerTest, CancellingABatchedListingStopsGitAtOnce) {
    // ShowRef goes through the batched read, unlike the diff above. The listing is just 3893 bytes
    // and fits in a pipe, so the script reaches its sleep even if nothing has been read yet, and
    // the cancel arrives while the runner waits for more.
    auto runner = standIn("seq 1 1000; echo $$ > \"$0.pid\"; exec sleep 600");
    base::CancellationToken token;
    auto running = std::async(std::launch::async, [&] {
        return runner->runStreamingOutput(GitCommand::ShowRef{}, token, [](std::string_view) {});
    });
    const pid_t pid = std::stoi(waitForFile(standInPath().string() + ".pid"));
    const auto start = std::chrono::steady_clock::now();
    token.cancel();
    EXPECT_THROW(running.get(), base::CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(kill(pid, 0), -1);
}

TEST_F(CommandRunnerTest, GitThatExitsWithoutReadingItsInputDoesNotRaiseSigpipe) {
    auto runner = standIn("exit 3");
    const std::string patch = largeText(4 * 1024 * 1024);
    // Four megabytes cannot fit in the pipe, so writing goes on after the script has gone and
    // meets a pipe with no reader. With default handling the resulting SIGPIPE would end the test
    // process itself. The timing of the exit varies, hence several rounds.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(runner->run(GitCommand::ApplyPatch{patch}).exitCode, 3);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // Blocking the signal around the writes would be enough to survive the loop, but could leave
    // it pending, to strike when it is unblocked later. sigpending covers signals pending for the
    // thread and for the process.
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(CommandRunnerTest, StandardInputIsDevNullUnlessTheCommandHasInput) {
    // The link shows what descriptor 0 is open on, as the child inherited it from the script, and
    // wc counts the bytes that arrive. tr removes the padding some versions of wc print.
    auto runner = standIn("readlink /proc/self/fd/0; wc -c | tr -d ' '");
    EXPECT_EQ(runner->run(GitCommand::Status{}).standardOutput, "/dev/null\n0\n");

    // An empty patch still gets a pipe of its own, closed at once.
    std::vector<std::string> empty = orderedLines(runner->run(GitCommand::ApplyPatch{""}).standardOutput);
    ASSERT_EQ(empty.size(), 2u);
    // Searching with rfind at position 0 is a test for a prefix; Linux shows a pipe as "pipe:" and
    // a number. That the run ends at all shows the write end was closed, because wc waits for the
    // end of its input.
    EXPECT_EQ(empty[0].rfind("pipe:", 0), 0u) << empty[0];
    EXPECT_EQ(empty[1], "0");

    EXPECT_EQ(orderedLines(runner->run(GitCommand::ApplyPatch{"abc"}).standardOutput).back(), "3");
}

TEST_F(CommandRunnerTest, GitRunsInTheRepositoryWithExactArgumentsAndItsEnvironment) {
    ScopedEnvironment environment;
    environment.set("LC_ALL", "de_DE.UTF-8");
    environment.set("GIT_PAGER", "less");
    environment.set("GIT_EDITOR", "vim");
    environment.set("GIT_TERMINAL_PROMPT", "1");
    environment.set("NEMORA_INHERITED", "kept");
    auto runner = standIn(R"(pwd; printf '<%s>\n' "$@"; env)");
    // Holds spaces, both kinds of quotes, a command substitution and shell operators. If a shell
    // ever read it, the text would be split or a file named pwned would appear; as one argument it
    // comes back unchanged. It has no line feed, which would break the line-by-line comparison
    // below.
    const std::string message = "two words $(touch pwned) 'single' \"double\" ;|&*";
    GitCommand command = GitCommand::Commit{message, std::nullopt};

    std::string output = runner->run(command).standardOutput;
    std::vector<std::string> lines = orderedLines(output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], fixture.repo().string());
    std::vector<std::string> arguments = command.arguments();
    // The script prints the folder first, then one line for each argument, then the environment.
    // There must be more lines than arguments, or lines[i + 1] would read past the end.
    ASSERT_GT(lines.size(), arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(lines[i + 1], "<" + arguments[i] + ">");

    std::set<std::string> all = linesOf(output);
    for (const char* expected :
         {"GIT_PAGER=", "GIT_EDITOR=true", "LC_ALL=C", "GIT_TERMINAL_PROMPT=0", "NEMORA_INHERITED=kept"}) {
        EXPECT_TRUE(all.count(expected)) << expected;
    }
    for (const char* replaced : {"LC_ALL=de_DE.UTF-8", "GIT_PAGER=less", "GIT_EDITOR=vim", "GIT_TERMINAL_PROMPT=1"}) {
        EXPECT_FALSE(all.count(replaced)) << replaced;
    }
    EXPECT_FALSE(fs::exists(fixture.repo() / "pwned"));
}

// Started from a hook or a shell inside another repository, the application
// inherits variables that would point every run somewhere else.
TEST_F(CommandRunnerTest, VariablesThatLocateARepositoryAreNotPassedOn) {
    const char* locating[] = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                              "GIT_COMMON_DIR", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE",
                              "GIT_CONFIG_PARAMETERS", "GIT_PREFIX", "GIT_SHALLOW_FILE"};
    ScopedEnvironment environment;
    for (const char* name : locating) environment.set(name, "/elsewhere");
    // Also begins with GIT_ but does not say where a repository is. It must get through, so the
    // runner cannot simply drop every variable with that prefix.
    environment.set("GIT_AUTHOR_NAME", "kept");
    auto runner = standIn("env");
    std::string output = runner->run(GitCommand::Status{}).standardOutput;
    for (const char* name : locating) EXPECT_EQ(output.find(std::string(name) + "="), std::string::npos) << name;
    EXPECT_NE(output.find("GIT_AUTHOR_NAME=kept"), std::string::npos);
}

// Runs that reach a remote give up once it has sent nothing for the bound:
// the user's own settings cannot lift it, and local runs are left alone.
TEST_F(CommandRunnerTest, RemoteRunsAreBoundedAgainstAStallAndLocalOnesAreNot) {
    ScopedEnvironment environment;
    // An inherited value that runs reaching a remote must replace with the runner's 9 seconds, and
    // that a local run must pass on untouched.
    environment.set("GIT_HTTP_LOW_SPEED_TIME", "0");
    const fs::path git = writeStandInGit(standInPath(), "env");
    CommandRunner runner(fixture.repo(), CommandRunner::GitLookup{{git}, ""}, std::chrono::seconds(9));
    const GitCommand::Unattended unattended{"ssh -o BatchMode=yes"};

    const std::set<std::string> fetched = linesOf(runner.run(GitCommand::Fetch{"origin", false, unattended}).standardOutput);
    EXPECT_TRUE(fetched.count("GIT_HTTP_LOW_SPEED_LIMIT=1"));
    EXPECT_TRUE(fetched.count("GIT_HTTP_LOW_SPEED_TIME=9"));
    // The options are added to the ssh command that came with the unattended run. The bound of 9
    // seconds is spent on three unanswered probes 3 seconds apart, 3 × 3 = 9, and ConnectTimeout
    // gets the full 9.
    EXPECT_TRUE(fetched.count("GIT_SSH_COMMAND=ssh -o BatchMode=yes -o ServerAliveInterval=3 -o ServerAliveCountMax=3 "
                              "-o ConnectTimeout=9"));
    // Where the user's ssh command is in charge, it runs as the user set it.
    const std::set<std::string> pushed = linesOf(runner.run(GitCommand::Push{"origin", "main"}).standardOutput);
    EXPECT_TRUE(pushed.count("GIT_HTTP_LOW_SPEED_TIME=9"));
    // This push carries no Unattended value, so no ssh command is set for it, while the HTTP bound
    // above still applies. The check needs GIT_SSH_COMMAND to be unset where the tests are
    // started.
    EXPECT_FALSE(std::any_of(pushed.begin(), pushed.end(), [](const std::string& line) {
        return line.starts_with("GIT_SSH_COMMAND=");
    }));

    const std::set<std::string> local = linesOf(runner.run(GitCommand::Status{}).standardOutput);
    EXPECT_TRUE(local.count("GIT_HTTP_LOW_SPEED_TIME=0"));
    EXPECT_FALSE(local.count("GIT_HTTP_LOW_SPEED_LIMIT=1"));
}

TEST(CommandRunnerGitTest, AHardResetStaysInTheRunnersRepositoryWhateverGitDirSays) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "mine\n", "base");
    // The uncommitted edits are the evidence. A hard reset discards them in the repository it
    // reaches, so this file must return to "mine" while the edit in the other repository must
    // survive.
    fixture.write("a.txt", "work in progress\n");
    GitFixture other;
    other.commitFile("a.txt", "theirs\n", "base");
    other.write("a.txt", "their work in progress\n");

    ScopedEnvironment environment;
    // Set after both repositories are ready. The three paths fit together and exist, so a reset
    // that obeyed them would succeed in the wrong place with exit code 0; only the file contents
    // would give it away.
    environment.set("GIT_DIR", (other.repo() / ".git").c_str());
    environment.set("GIT_WORK_TREE", other.repo().c_str());
    environment.set("GIT_INDEX_FILE", (other.repo() / ".git" / "index").c_str());
    CommandRunner runner(fixture.repo());
    EXPECT_EQ(runner.run(GitCommand::ResetHardHEAD{}).exitCode, 0);
    EXPECT_EQ(fixture.read("a.txt"), "mine\n");
    EXPECT_EQ(other.read("a.txt"), "their work in progress\n");
}

// Told a git folder, the runner's git works in that repository, its work
// tree the runner's folder; a repository nested in the work tree is still
// found by its own folder, never taken for the outer one.
TEST(CommandRunnerGitTest, AGivenGitFolderIsTheRepositoryOfEveryRunButANestedOnes) {
    GitFixture fixture;
    const std::string outer = fixture.commitFile("a.txt", "outer\n", "outer");
    // The work tree is a plain folder whose git folder lies elsewhere, in fixture.repo(). The
    // outer commit can therefore be found only through the git folder handed to the constructor
    // below.
    const auto workTree = fixture.root() / "tree";
    const auto nested = workTree / "nested";
    std::filesystem::create_directories(nested);
    fixture.gitIn(nested, {"init", "-q"});
    std::ofstream(nested / "n.txt") << "n\n";
    fixture.gitIn(nested, {"add", "n.txt"});
    fixture.gitIn(nested, {"commit", "-q", "-m", "nested"});
    const std::string inner = fixture.gitIn(nested, {"rev-parse", "HEAD"}).out;

    CommandRunner runner(workTree, CommandRunner::GitLookup::standard(), CommandRunner::defaultStallBound,
                         fixture.repo() / ".git");
    EXPECT_EQ(runner.run(GitCommand::RevParse{"HEAD"}).standardOutput, outer + "\n");
    const CommandResult located = runner.run(GitCommand::LocateWorkTree{});
    EXPECT_NE(located.standardOutput.find(workTree.string() + "\n"), std::string::npos) << located.standardOutput;
    // Compares just as many characters as the nested id has, so any text after it is allowed. A
    // run that held on to the outer git folder would give the outer id and fail here.
    EXPECT_EQ(runner.run(GitCommand::NestedHead{"nested"}).standardOutput.substr(0, inner.size()), inner);
}

// With SIGCHLD ignored the kernel reaps git itself and the wait fails: the
// run must not pass for one that exited 0.
TEST(CommandRunnerGitTest, AWaitThatFailsIsAnErrorNotSuccess) {
    GitFixture fixture;
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    // The handling of SIGCHLD belongs to the whole process. The earlier action is saved and put
    // back at the end, since other runs need their children to stay until they are waited for.
    sigaction(SIGCHLD, &ignore, &previous);
    CommandRunner runner(fixture.repo());
    // The revision does not exist, so git itself ends in failure; a run that took the missing wait
    // status for 0 would report success for a command that failed.
    EXPECT_THROW(runner.run(GitCommand::RevParse{"no-such-revision"}), std::system_error);
    sigaction(SIGCHLD, &previous, nullptr);
}

TEST_F(CommandRunnerTest, GitGetsDefaultSignalHandlingWhateverTheCallerSet) {
    // A network library may ignore SIGPIPE; git must still die of it as usual.
    struct sigaction ignore {}, previousAction{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousAction);
    sigset_t pipeSet, previousMask;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // Ignoring and blocking a signal are separate states, and both survive exec, unlike a handler
    // function. The test sets both, so resetting one of them in the child is not enough.
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previousMask);

    auto runner = standIn("grep -E '^Sig(Blk|Ign):' /proc/self/status");
    std::string output = runner->run(GitCommand::Status{}).standardOutput;

    // Restored before the checks, because ASSERT_EQ leaves the function when it fails and would
    // carry the blocked and ignored signal into later tests.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGPIPE, &previousAction, nullptr);

    std::vector<std::string> lines = orderedLines(output);
    ASSERT_EQ(lines.size(), 2u) << output;
    for (const auto& line : lines) {
        // Each line holds a mask in hex in which signal n is bit n - 1. SIGPIPE is 13 on common
        // Linux platforms, so the bit is 12, or 0x1000. stoull skips the tab after the colon.
        unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << line;
    }
}

TEST_F(CommandRunnerTest, AGitEndedByASignalIsToldAsStoppedByItNotByAnExitStatus) {
    auto runner = standIn("kill -KILL $$");
    const CommandResult result = runner->run(GitCommand::StashPush{std::nullopt});
    EXPECT_EQ(result.stopSignal, SIGKILL);
    EXPECT_FALSE(result.succeeded());
    const std::string shown = GitError::stashFailed().because(result).what();
    EXPECT_NE(shown.find("Git was stopped by signal 9"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("status"), std::string::npos) << shown;

    // 137 is what a shell would report for a child killed by signal 9, but this process exited by
    // itself with that number. stopSignal must stay 0, so it cannot be worked out from the exit
    // code.
    auto exiting = standIn("exit 137");
    EXPECT_EQ(exiting->run(GitCommand::Status{}).stopSignal, 0);
}

TEST_F(CommandRunnerTest, GitHasNoTerminalToPromptOn) {
    // ssh and credential prompts open /dev/tty; without a controlling terminal
    // they fail at once instead of waiting for a user who only sees a window.
    auto runner = standIn(R"sh(if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi
read -r _ _ _ _ _ sid _ </proc/$$/stat; test "$sid" = "$$" && echo leader)sh");
    // The sixth field of the stat file is the session id. When it equals the script's own pid, the
    // script leads a new session, and a new session has no controlling terminal, so opening
    // /dev/tty fails. Counting the fields works because the name in the second one has no space.
    CommandResult result = runner->run(GitCommand::Status{});
    EXPECT_EQ(result.standardOutput, "none\nleader\n") << result.standardError;
}

TEST_F(CommandRunnerTest, RefusedCommandsNeverStartGit) {
    auto runner = standIn("touch \"$0.ran\"");
    // The length 9 is given because a string made from the bare literal would stop at the zero
    // byte. Program arguments end at the first zero, so git would commit with the message "cut"
    // and nobody would notice the rest was lost.
    EXPECT_THROW(runner->run(GitCommand::Commit{std::string("cut\0short", 9), std::nullopt}), std::invalid_argument);
    try {
        // Taken as an argument, this branch name would be git's force option and could throw away
        // local changes, so it has to be refused before a process is started.
        runner->run(GitCommand::Checkout{"-f", false});
        ADD_FAILURE() << "an option-like branch was run";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::invalidName);
    }
    base::CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(runner->run(GitCommand::Status{}, cancelled), base::CancellationError);
    // The script leaves this mark whenever it runs, so one look covers the refused message, the
    // refused branch and the token cancelled in advance.
    EXPECT_FALSE(fs::exists(standInPath().string() + ".ran"));
}

TEST_F(CommandRunnerTest, CancellingKillsAndReapsGitEvenWhileItsChildHoldsThePipes) {
    // The background sleep inherits the output and error pipes and holds them open after the
    // script is killed. A runner that waited for both pipes to end would hang for the whole 600
    // seconds.
    auto runner = standIn("sleep 600 &\necho $! > \"$0.grandchild\"\necho $$ > \"$0.pid\"\nwait");
    base::CancellationToken token;
    auto running = std::async(std::launch::async, [&] { return runner->run(GitCommand::Status{}, token); });
    const pid_t pid = std::stoi(waitForFile(standInPath().string() + ".pid"));
    const pid_t grandchild = std::stoi(waitForFile(standInPath().string() + ".grandchild"));

    token.cancel();
    EXPECT_THROW(running.get(), base::CancellationError);
    // Reaped, not a zombie: the pid no longer exists at all.
    EXPECT_EQ(kill(pid, 0), -1);
    // kill also returns -1 for a process that exists but may not be signalled, with EPERM. ESRCH
    // rules that out.
    EXPECT_EQ(errno, ESRCH);
    // Ends the background sleep if it is still there, so that it does not linger for its ten
    // minutes.
    kill(grandchild, SIGKILL);
}

TEST_F(CommandRunnerTest, CancellingAtAnyMomentLeavesNoChildBehind) {
    auto runner = standIn("echo out; echo err >&2");
    int finished = 0;
    // The cancel comes after 0, 400, 800 and so on up to 15600 microseconds, so it can fall before
    // the launch, during the run or after the end. Either outcome is fine in a round, but a run
    // that returns must have its output complete.
    for (int i = 0; i < 40; ++i) {
        base::CancellationToken token;
        std::thread canceller([&token, i] {
            std::this_thread::sleep_for(std::chrono::microseconds(i * 400));
            token.cancel();
        });
        try {
            CommandResult result = runner->run(GitCommand::Status{}, token);
            EXPECT_EQ(result.standardOutput, "out\n");
            ++finished;
        } catch (const base::CancellationError&) {
        }
        // Joined whether the run returned or threw: the thread uses the token by reference, and
        // the token is gone at the end of the round.
        canceller.join();
    }
    // Every child was reaped: this process has none left at all.
    int status = 0;
    // Asks about any child without waiting. The answer would be 0 for one still running and a pid
    // for one that ended but was not reaped; -1 with ECHILD means there is none. Earlier tests in
    // the same process must therefore clean up their children too.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    RecordProperty("finished", finished);
}

TEST_F(CommandRunnerTest, RunsOfOneRunnerOverlap) {
    // The first run only ends once the second has run, so serialised runs would fail.
    auto runner = standIn(R"(case "$1" in
status) i=0; while [ ! -e "$0.flag" ]; do i=$((i+1)); [ $i -gt 1000 ] && exit 1; sleep 0.01; done ;;
show-ref) touch "$0.flag" ;;
esac)");
    // The script chooses by its first argument: status waits for the flag, up to 1000 rounds of
    // 0.01 s, and show-ref creates it. The order in which the two runs start does not matter,
    // since the flag stays once it is there.
    auto waiting = std::async(std::launch::async, [&] { return runner->run(GitCommand::Status{}).exitCode; });
    EXPECT_EQ(runner->run(GitCommand::ShowRef{}).exitCode, 0);
    EXPECT_EQ(waiting.get(), 0);
}

TEST_F(CommandRunnerTest, LooksForGitInCandidateOrderThenInPath) {
    const fs::path root = fixture.root();
    writeStandInGit(root / "a" / "git", "echo a");
    writeStandInGit(root / "b" / "git", "echo b");
    writeStandInGit(root / "p2" / "git", "echo p2");
    fs::create_directories(root / "p1");
    std::ofstream(root / "p1" / "git") << "not executable";

    CommandRunner candidates(fixture.repo(), {{root / "missing" / "git", root / "a" / "git", root / "b" / "git"}, ""});
    EXPECT_EQ(candidates.run(GitCommand::Status{}).standardOutput, "a\n");

    // The three entries before p2 give no git that can be used: a relative folder, one that does
    // not exist, and p1, whose git lacks the execute permission. The lookup has to pass them by
    // and not stop at the first file with the right name.
    const std::string searchPath = "relative/bin::/nonexistent:" + (root / "p1").string() + ":" + (root / "p2").string();
    CommandRunner path(fixture.repo(), {{root / "missing" / "git"}, searchPath});
    EXPECT_EQ(path.run(GitCommand::Status{}).standardOutput, "p2\n");

    EXPECT_EQ(CommandRunner::GitLookup::standard().candidates,
              (std::vector<fs::path>{"/usr/bin/git", "/usr/local/bin/git"}));
}

TEST_F(CommandRunnerTest, AFailedLookupCachesNothingAndAFoundOneIsKept) {
    const fs::path root = fixture.root();
    CommandRunner runner(fixture.repo(), {{root / "later" / "git", root / "second" / "git"}, ""});
    try {
        runner.run(GitCommand::Status{});
        ADD_FAILURE() << "ran without any git";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
    // Both candidates appear only after the failed run. Getting "later" from the same runner shows
    // that it looked again, in candidate order, and did not remember the failure.
    writeStandInGit(root / "later" / "git", "echo later");
    writeStandInGit(root / "second" / "git", "echo second");
    EXPECT_EQ(runner.run(GitCommand::Status{}).standardOutput, "later\n");

    // Once found, the location is never looked up again: its loss is a launch failure.
    fs::remove(root / "later" / "git");
    try {
        // The second candidate still exists, so a new lookup would succeed and print "second". The
        // error is the system's ENOENT from the launch, not gitNotFound.
        runner.run(GitCommand::Status{});
        ADD_FAILURE() << "ran a git that no longer exists";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }

    // A candidate counts only as an executable regular file, as a PATH entry does.
    std::ofstream(root / "plain") << "not executable";
    // Folders normally carry execute permission, so a check of that permission alone would accept
    // this one; the lookup also has to ask for a regular file.
    fs::create_directories(root / "folder");
    writeStandInGit(root / "p" / "git", "echo from-path");
    CommandRunner plain(fixture.repo(), {{root / "plain", root / "folder"}, (root / "p").string()});
    EXPECT_EQ(plain.run(GitCommand::Status{}).standardOutput, "from-path\n");
    CommandRunner none(fixture.repo(), {{root / "plain", root / "folder"}, ""});
    try {
        none.run(GitCommand::Status{});
        ADD_FAILURE() << "ran a file that is not executable";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::gitNotFound);
    }
}

TEST_F(CommandRunnerTest, ARepositoryFolderThatWentAwayIsReportedAsSuchNotAsAMissingGit) {
    const auto runner = standIn("pwd > \"$0.ran\"");
    fs::create_directories(fixture.repo());
    EXPECT_EQ(runner->run(GitCommand::Status{}).exitCode, 0);
    // The first run shows that the script works and leaves its mark. Removing the mark lets the
    // check at the end see only the runs after the folder went away.
    fs::remove(standInPath().string() + ".ran");

    // Renamed while open, then deleted: git is never started elsewhere.
    const fs::path moved = fixture.root() / "moved";
    fs::rename(fixture.repo(), moved);
    // In the first round nothing is at the path, as the folder was renamed. The end of that round
    // deletes the renamed folder and puts a plain file at the path, so the second round meets
    // something that exists but is no folder. Both must name the same kind and path.
    for (int round = 0; round < 2; ++round) {
        try {
            runner->run(GitCommand::Status{});
            ADD_FAILURE() << "ran without its folder";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::repositoryFolderMissing);
            EXPECT_EQ(error.value(), fixture.repo().string());
            EXPECT_EQ(std::string(error.what()).find("launching"), std::string::npos) << error.what();
        }
        fs::remove_all(moved);
        std::ofstream(fixture.repo()) << "a file in the folder's place";
    }
    EXPECT_FALSE(fs::exists(standInPath().string() + ".ran"));
}

TEST_F(CommandRunnerTest, AnEmptyLogGivesAnEmptyStreamAndOutputThatIsNoRecordAnError) {
    auto runner = standIn("exit 0");
    auto stream = runner->streamCommits(10, {});
    EXPECT_TRUE(drain(stream).empty());
    EXPECT_TRUE(stream.isFinished());

    // This output is not empty, yet it contains no record. It must not pass for an empty history
    // like the one above, whether it is read through the stream or, in the second round, by
    // allCommits.
    writeStandInGit(standInPath(), R"(printf '\n  \n\r\n')");
    auto blank = runner->streamCommits(10, {});
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0) {
                drain(blank);
            } else {
                runner->allCommits(10, {});
            }
            ADD_FAILURE() << "blank output read as an empty history";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::logFailed);
        }
    }
}

TEST_F(CommandRunnerTest, ALogReadInPiecesParsesLikeTheWholeOutput) {
    // Over a megabyte of records dense with multi-byte characters, line
    // separators and ill-formed bytes, so pipe reads end inside all of them.
    using namespace std::string_literals;
    std::string log;
    for (int i = 0; log.size() < 1200000; ++i) {
        const std::string n = std::to_string(i);
        // A record is eleven fields, each ended by a zero byte: id, parents, tree, the author's
        // name, email and time, the same three for the committer, title and body. The s suffix
        // matters: as a plain C string "\0" is empty and the separators would vanish.
        log += objectId('a', i) + "\0"s + objectId('b', i) + "\0"s + objectId('e', i) + "\0Zoë Ünicode\0z@example.org\0"s +
               n + "\0Jürgen\0j@example.de\0"s + n + "\0Ünïcödé 題名 "s + n + (i % 11 == 0 ? "\xE2\x80\xA8 split" : "") +
               "\0"s + (i % 7 == 0 ? "bad \xC3 byte" : "body ✓") + (i % 5 == 0 ? "\r\n" : "\n");
        if (i % 3 == 0) log += "second body line ✓\n";
        if (i % 11 == 0) log += "split \xE2\x80\xA8 by a separator\n";
        log += "\0"s;
    }
    auto runner = standIn("cat \"$0.log\"");
    std::ofstream(standInPath().string() + ".log", std::ios::binary) << log;

    // Any command whose output is text stands in for the log read whole.
    std::vector<Commit> expected = CommandRunner::commitsFromLog(runner->run(GitCommand::StashList{}).standardOutput);
    auto stream = runner->streamCommits(10, {});
    std::vector<Commit> streamed = drain(stream);
    // A floor on the count, so that two lists that are equal but far too short cannot pass.
    ASSERT_GT(expected.size(), 5000u);
    ASSERT_EQ(streamed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(streamed[i].id, expected[i].id);
        ASSERT_EQ(streamed[i].title, expected[i].title);
        ASSERT_EQ(streamed[i].body, expected[i].body);
        ASSERT_EQ(streamed[i].author.name, expected[i].author.name);
        ASSERT_EQ(streamed[i].committer.timestamp, expected[i].committer.timestamp);
    }
    // Record 0 meets each of the remainder conditions, so its body is "bad", the byte C3, "byte",
    // a "\r\n" and further lines. Only the first line stays, without the return, and C3 becomes
    // U+FFFD because no continuation byte follows it.
    EXPECT_EQ(expected[0].body, "bad \xEF\xBF\xBD byte");
}

// The whole log, read on the calling thread from a large pipe, is what the
// stream yields and what the output gives read at once, field for field; a
// failed log throws git's message instead.
TEST_F(CommandRunnerTest, TheWholeLogIsWhatTheStreamYields) {
    using namespace std::string_literals;
    // Megabytes, so that reads end inside records, characters and ill-formed
    // sequences, and a record begun in one read ends in the next.
    std::string log;
    for (int i = 0; log.size() < 3000000; ++i) {
        const std::string n = std::to_string(i);
        // Record 1 has one parent, record 4 has two and record 13 none. The test for 13 comes
        // first, so record 52, which 4 divides as well, also has none.
        const std::string parents = i % 13 == 0   ? ""
                                    : i % 4 == 0 ? objectId('b', i) + " " + objectId('d', i)
                                                 : objectId('b', i);
        // Adds cases the log of the previous test lacks: a return inside the author's name, two
        // spaces after some bodies, and a committer time with a fraction on every ninth record,
        // such as "9.5".
        log += objectId('c', i) + "\0"s + parents + "\0"s + objectId('e', i) + "\0Zoë\rZed\0z@example.org\0"s +
               std::to_string(1700000000 + i) + "\0Jürgen Ünicode Committer\0j@example.de\0"s + n +
               (i % 9 == 0 ? ".5" : "") + "\0Ünïcödé 題名 "s + n + "\0"s + (i % 7 == 0 ? "bad \xC3 byte" : "body ✓  ") +
               (i % 5 == 0 ? "\r\n" : "\n");
        if (i % 3 == 0) log += "second body line ✓\n";
        if (i % 11 == 0) log += "split \xE2\x80\xA8 by a separator\n";
        log += "\0"s;
    }
    auto runner = standIn("cat \"$0.log\"");
    std::ofstream(standInPath().string() + ".log", std::ios::binary) << log;

    std::vector<Commit> expected = CommandRunner::commitsFromLog(runner->run(GitCommand::StashList{}).standardOutput);
    auto stream = runner->streamCommits(10, {});
    const std::vector<Commit> streamed = drain(stream);
    const std::vector<Commit> whole = runner->allCommits(10, {});
    ASSERT_GT(expected.size(), 10000u);
    ASSERT_EQ(streamed.size(), expected.size());
    ASSERT_EQ(whole.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (const Commit* commit : {&streamed[i], &whole[i]}) {
            ASSERT_EQ(commit->id, expected[i].id);
            ASSERT_EQ(commit->parents, expected[i].parents);
            ASSERT_EQ(commit->tree, expected[i].tree);
            ASSERT_EQ(commit->author.name, expected[i].author.name);
            ASSERT_EQ(commit->author.email, expected[i].author.email);
            ASSERT_EQ(commit->author.timestamp, expected[i].author.timestamp);
            ASSERT_EQ(commit->committer.name, expected[i].committer.name);
            ASSERT_EQ(commit->committer.email, expected[i].committer.email);
            ASSERT_EQ(commit->committer.timestamp, expected[i].committer.timestamp);
            ASSERT_EQ(commit->title, expected[i].title);
            ASSERT_EQ(commit->body, expected[i].body);
        }
    }
    // The lists compared above all come from the runner's own parsing and could agree on a wrong
    // result, so two values are also checked against fixed ones. Record 1 is used for the time
    // because record 0 holds "0.5".
    EXPECT_EQ(expected[0].body, "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(expected[1].committer.timestamp, 1);

    // Writes one complete record and then fails, so the exit status must outweigh a commit that
    // was already read. In printf a backslash takes up to three octal digits, so "\0001" is a zero
    // byte followed by the digit 1; "\01" would be the single byte 1.
    writeStandInGit(standInPath(), "printf '" + objectId('c', 1) + "\\0\\0" + objectId('e', 1) +
                                         R"(\0A\0a@x\0001\0C\0c@x\0002\0T\0B\0'; printf 'fatal: bad\n' >&2; exit 128)");
    try {
        runner->allCommits(10, {});
        ADD_FAILURE() << "a failed log returned its commits";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::logFailed);
        EXPECT_EQ(error.value(), "fatal: bad\n");
    }
}

TEST_F(CommandRunnerTest, DestroyingTheRunnerStopsTheLogsItStreams) {
    auto runner = standIn("exec sleep 600");
    auto stream = runner->streamCommits(10, {});
    // The script writes nothing and sleeps, so git is still running here and the stream has no
    // commit to give. The stream outlives its runner, and reading it afterwards must end with a
    // cancellation rather than wait 600 seconds.
    runner.reset();
    EXPECT_THROW(drain(stream), base::CancellationError);
}

// Commits reach the consumer while git still runs, and a consumer that goes
// away stops git rather than waiting for it.
TEST_F(CommandRunnerTest, TheLogStreamsWhileGitRunsAndStopsWhenTheConsumerGoes) {
    // A printf command that still lacks its argument. The id appended after it fills the %s, so
    // the same text serves for both records; the parents field is left empty.
    const std::string record =
        "printf '%s\\0\\0" + objectId('e', 0) + R"(\0A\0a@x\0001\0C\0c@x\0002\0Title\0Body\n\0' )";
    const std::string firstId = objectId('a', 1), secondId = objectId('a', 2);
    // The script waits up to 100 rounds of 0.1 s for the file and writes the second record only if
    // it is there. The test creates it after receiving the first commit, so a runner that held
    // commits back until git's exit would never get the second.
    auto runner = standIn(record + firstId + "; i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; " +
                          "[ -e \"$0.go\" ] && " + record + secondId + "; exit 0");
    auto stream = runner->streamCommits(10, {});
    auto first = stream.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, firstId);
    std::ofstream(standInPath().string() + ".go") << "";
    std::vector<Commit> rest = drain(stream);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].id, secondId);

    // The pid is written before the record, so once the first commit has arrived the file is sure
    // to be complete and can be read without polling.
    auto sleeper = standIn("echo $$ > \"$0.pid\"; " + record + firstId + "; exec sleep 30");
    {
        auto dropped = sleeper->streamCommits(10, {});
        ASSERT_TRUE(dropped.next());
    }
    pid_t git = 0;
    std::ifstream(standInPath().string() + ".pid") >> git;
    ASSERT_GT(git, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Git may take a moment to go after the stream is destroyed, so its end is polled for. The
    // limit of 10 seconds is well below the script's sleep of 30, so the script ending by itself
    // cannot satisfy the check.
    while (::kill(git, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(::kill(git, 0), 0) << "git still runs for a stream nobody reads";
}

TEST(CommandRunnerGitTest, LogStreamsCommitsWithTheFirstLineOfTheirBody) {
    GitFixture fixture;
    const std::string root = fixture.commitFile("a.txt", "1", "Root\n\nline one  \nline two\nline three");
    fixture.gitOK({"checkout", "-q", "-b", "side"});
    const std::string side = fixture.commitFile("b.txt", "2", "Side");
    fixture.gitOK({"checkout", "-q", "main"});
    const std::string mainTip = fixture.commitFile("c.txt", "3", "Main");
    fixture.gitOK({"merge", "-q", "--no-ff", "side", "-m", "Merge side"});
    const std::string merge = fixture.head();

    CommandRunner runner(fixture.repo());
    auto stream = runner.streamCommits(100, {});
    std::vector<Commit> commits = drain(stream);
    ASSERT_EQ(commits.size(), 4u);
    EXPECT_EQ(commits.front().id, merge);
    // Looked up by id, because commits made within the same second have no dependable order in the
    // log. Only the merge, where the log starts, has a certain place.
    std::map<std::string, Commit> byId;
    for (const auto& commit : commits) byId.emplace(commit.id, commit);

    const Commit& first = byId.at(root);
    EXPECT_EQ(first.title, "Root");
    // Of the three body lines the first is kept, and its two trailing spaces are gone.
    EXPECT_EQ(first.body, "line one");
    EXPECT_TRUE(first.parents.empty());
    EXPECT_EQ(first.author.name, "Test User");
    EXPECT_EQ(first.author.email, "test@example.com");
    EXPECT_EQ(first.committer.email, "test@example.com");
    EXPECT_GT(first.author.timestamp, 1.5e9);
    EXPECT_GT(first.committer.timestamp, 1.5e9);

    const Commit& merged = byId.at(merge);
    EXPECT_TRUE(merged.isMerge());
    // The order carries meaning: git lists the tip of the branch merged into first and the merged
    // branch after it.
    EXPECT_EQ(merged.parents, (std::vector<std::string>{mainTip, side}));
    EXPECT_EQ(merged.body, "");
    std::string tree = fixture.gitOK({"rev-parse", "HEAD^{tree}"});
    EXPECT_EQ(merged.tree + "\n", tree);

    // A limit is honoured.
    auto limited = runner.streamCommits(2, {});
    EXPECT_EQ(drain(limited).size(), 2u);
}

TEST(CommandRunnerGitTest, ABadRefEndsTheStreamWithGitsUntrimmedMessage) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "1", "One");
    GitCommand log = GitCommand::Log{10, {"no-such-ref"}};
    // Runs git directly with the very same arguments to learn its message, so the test does not
    // depend on how the installed git words it.
    kelvane::testing::ProcessOutput direct = fixture.git(log.arguments());
    ASSERT_EQ(direct.exitCode, 128);

    CommandRunner runner(fixture.repo());
    auto stream = runner.streamCommits(10, {"no-such-ref"});
    try {
        drain(stream);
        FAIL() << "a bad ref streamed without error";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::logFailed);
        EXPECT_EQ(error.value(), direct.err);
        EXPECT_EQ(error.value().back(), '\n');
    }
}

TEST(CommandRunnerGitTest, ALogWhereGitFindsNoRepositoryEndsWithNotARepository) {
    GitFixture fixture(false);
    // The folder has to exist. Without it the runner would report repositoryFolderMissing before
    // git could say that there is no repository.
    fs::create_directories(fixture.repo());
    CommandRunner runner(fixture.repo());
    auto stream = runner.streamCommits(10, {});
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0) {
                drain(stream);
            } else {
                runner.allCommits(10, {});
            }
            ADD_FAILURE() << "a log outside any repository";
        } catch (const GitError& error) {
            EXPECT_EQ(error.kind(), GitError::Case::notARepository) << way;
            EXPECT_NE(error.gitMessage().find("not a git repository"), std::string::npos) << error.gitMessage();
        }
    }
}

TEST(CommandRunnerGitTest, RunsRealGitAndReportsItsExitStatus) {
    GitFixture fixture;
    fixture.commitFile("a.txt", "1\n", "One");
    fixture.write("a.txt", "2\n");
    CommandRunner runner(fixture.repo());
    CommandResult status = runner.run(GitCommand::Status{true});
    EXPECT_EQ(status.exitCode, 0);
    // The length 9 keeps the zero byte that ends the entry: a space, "M", a space, five characters
    // of file name and the zero. The blank first column means that the change is not staged.
    EXPECT_EQ(status.standardOutput, std::string(" M a.txt\0", 9));

    // An empty patch reaches git as an empty input, which it rejects.
    CommandResult apply = runner.run(GitCommand::ApplyPatch{"", true});
    EXPECT_NE(apply.exitCode, 0);
    EXPECT_NE(apply.standardError.find("No valid patches in input"), std::string::npos) << apply.standardError;
}

TEST(CommandRunnerGitTest, CloneProgressLinesOfRealGitParse) {
    GitFixture fixture;
    for (int i = 0; i < 5; ++i) fixture.commitFile("f" + std::to_string(i) + ".txt", std::to_string(i), "C" + std::to_string(i));
    // Runs in the fixture's root so that the folder "copy" is created beside the source repository
    // and not inside it.
    CommandRunner runner(fixture.root());
    std::vector<kelvane::CloneProgress> progress;
    CommandResult result = runner.run(GitCommand::Clone{"file://" + fixture.repo().string(), "copy"},
                                      base::CancellationToken::none(), [&](const std::string& line) {
                                          if (auto parsed = kelvane::CloneProgress::parse(line)) progress.push_back(*parsed);
                                      });
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().stage, "Cloning into 'copy'...");
    bool received = false;
    for (const auto& p : progress) {
        // Searches for the line at 100 percent, because git decides by timing how many progress
        // lines it prints and at which percentages.
        if (p.stage == "Receiving objects" && p.percent == 100) {
            received = true;
            // The first half is needed because a completed count and a total that are both absent
            // would also compare equal.
            EXPECT_TRUE(p.completed && p.completed == p.total);
        }
    }
    EXPECT_TRUE(received) << result.standardError;
}

}  // namespace command_runner_tests
