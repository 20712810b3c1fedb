#pragma once

#include "Support/BenchScratch.h"

#include <filesystem>
#include <string>

namespace kelvane::bench {

// A scratch repository whose merge of "feature" into "main" stopped on the
// 500 blocks of ConflictFunctions' file (one line each side): base committed
// on main, theirs on feature, ours on main.
struct StoppedConflictMerge {
    BenchScratch scratch;
    std::filesystem::path root;
    const std::string path = "functions.c";

    // Throws when the merge does not stop on the conflict.
    StoppedConflictMerge();
};

}  // namespace kelvane::bench
