#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvane::bench {

// A temporary folder for one benchmark run, with git isolated from the user's
// configuration and a fixed identity; removed at the end of the run.
class BenchScratch {
public:
    BenchScratch();
    ~BenchScratch();
    BenchScratch(const BenchScratch&) = delete;
    BenchScratch& operator=(const BenchScratch&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // A new empty repository (branch "main") in a folder of the scratch area.
    std::filesystem::path newRepository(const std::string& name) const;

private:
    std::filesystem::path root_;
};

// Runs git in `repo`; throws with git's message when it fails. Returns stdout.
std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                const std::string& input = {});

}  // namespace kelvane::bench
