#pragma once

// A scratch repository stopped on a conflict, with the engine, the conflict
// manager and a recording analytics reporter over it: the real pieces a
// conflict loader or flow runs on.
//
//   ConflictScratch s;
//   s.stop(ConflictScratch::Stop::merge);        // "f" conflicted in three blocks
//   auto result = waitForTask(s.loader().load(s.file()));

#include "Core/Managers/ConflictManager.h"
#include "Features/Conflict/Loading/ConflictFileLoader.h"
#include "Support/GitFixture.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/TaskWait.h"

#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nemora::testing {

class ConflictScratch {
public:
    enum class Stop { merge, cherryPick, revert, rebase, stashApply };

    kelvane::testing::GitFixture fixture;
    std::shared_ptr<kelvane::GitRepository> repo =
        std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
    ConflictManager conflicts{repo};
    RecordingAnalyticsReporter analytics;
    std::string path = "f";

    // Twenty lines; each side changes "two", "nine" and "sixteen" its own
    // way, far enough apart that a merge leaves three blocks.
    static std::vector<std::string> words() {
        return {"one",    "two",    "three",   "four",      "five",     "six",     "seven",
                "eight",  "nine",   "ten",     "eleven",    "twelve",   "thirteen", "fourteen",
                "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    }
    static bool isChanged(std::size_t line) { return line == 1 || line == 8 || line == 15; }
    static std::string text(const std::string& side) {
        std::string text;
        const auto all = words();
        for (std::size_t i = 0; i < all.size(); ++i) {
            text += all[i];
            if (!side.empty() && isChanged(i)) text += " " + side;
            text += "\n";
        }
        return text;
    }
    // The merged file with block i written as `blocks[i]` (lines with their
    // line feeds).
    static std::string merged(const std::vector<std::string>& blocks) {
        std::string text;
        const auto all = words();
        for (std::size_t i = 0, block = 0; i < all.size(); ++i) {
            text += isChanged(i) ? blocks.at(block++) : all[i] + "\n";
        }
        return text;
    }
    // A block as git writes it in a merge of feature into main.
    static std::string markers(const std::string& word) {
        return "<<<<<<< HEAD\n" + word + " ours\n=======\n" + word + " theirs\n>>>>>>> feature\n";
    }

    ConflictFileLoader loader(std::shared_ptr<SerialGate> gate = nullptr) {
        return ConflictFileLoader(repo, conflicts, analytics, std::move(gate));
    }
    kelvane::WorkingTreeFile file() const {
        return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted());
    }

    // Stops `stop` on a conflict in `path`; the manager's state is refreshed.
    // Returns the commit the incoming side comes from (none for a stash).
    std::string stop(Stop stop) {
        std::string incoming;
        switch (stop) {
            case Stop::merge:
            case Stop::cherryPick:
            case Stop::rebase:
                diverge();
                incoming = revParse("feature");
                if (stop == Stop::merge) expectStopped({"merge", "feature"});
                if (stop == Stop::cherryPick) expectStopped({"cherry-pick", "feature"});
                if (stop == Stop::rebase) {
                    // Replays theirs onto ours: HEAD is ours, the picked commit theirs.
                    fixture.gitOK({"checkout", "-q", "feature"});
                    expectStopped({"rebase", "main"});
                }
                break;
            case Stop::revert:
                fixture.commitFile(path, text(""), "base");
                incoming = fixture.commitFile(path, text("theirs"), "second");
                fixture.commitFile(path, text("ours"), "third");
                expectStopped({"revert", "--no-edit", incoming});
                break;
            case Stop::stashApply:
                fixture.commitFile(path, text(""), "base");
                fixture.write(path, text("theirs"));
                fixture.gitOK({"stash", "push", "-q"});
                fixture.commitFile(path, text("ours"), "ours");
                expectStopped({"stash", "apply"});
                incoming.clear();
                break;
        }
        waitForTask(conflicts.refreshConflictState());
        return incoming;
    }

    // "f" changed on both sides: base, then theirs on feature, ours on main.
    void diverge() {
        fixture.commitFile(path, text(""), "base");
        fixture.gitOK({"checkout", "-q", "-b", "feature"});
        fixture.commitFile(path, text("theirs"), "theirs change");
        fixture.gitOK({"checkout", "-q", "main"});
        fixture.commitFile(path, text("ours"), "ours change");
    }

    void expectStopped(const std::vector<std::string>& command) {
        EXPECT_NE(fixture.git(command).exitCode, 0) << command[0] << " was to stop on a conflict";
    }

    std::string revParse(const std::string& what) const {
        std::string out = fixture.gitOK({"rev-parse", what});
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // "<mode> <blob> <stage>\t<path>\n" per stage.
    std::string index() const { return fixture.gitOK({"ls-files", "-s"}); }
    std::string unmerged() const { return fixture.gitOK({"ls-files", "-u"}); }
    std::string staged(const std::string& of) const { return fixture.gitOK({"show", ":0:" + of}); }
};

}  // namespace nemora::testing
