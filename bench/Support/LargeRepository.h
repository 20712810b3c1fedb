#pragma once

#include <filesystem>
#include <string>

namespace kelvane::bench {

// A repository of the size users open: 50,000 commits, 100,000 files,
// 20,000 packed refs (branches, remote branches, plain and annotated tags) at
// distinct commits, a commit-graph, a 5 MB text file whose commit diff and
// working-tree diff are each about 8 MB, and non-ASCII names and text
// throughout. Made once with fast-import and kept under
// $NEMORA_BENCH_DATA (default /var/tmp/nemora-bench), so later runs start at once.
class LargeRepository {
public:
    static const LargeRepository& shared();

    const std::filesystem::path& path() const { return path_; }

    // The large file, changed both in commit `bigChange()` and in the working tree.
    static constexpr const char* bigFile = "big/data.txt";
    // A small file with two changed hunks in the working tree.
    static constexpr const char* stagingFile = "stage/target.txt";
    static constexpr int commitCount = 50000;
    static constexpr int fileCount = 100000;
    static constexpr int refCount = 20000;

    // The commit that rewrote every fourth line of the large file.
    std::string bigChange() const;
    std::string bigChangeParent() const;

private:
    LargeRepository();
    void build(const std::filesystem::path& into) const;

    std::filesystem::path path_;
};

}  // namespace kelvane::bench
