#pragma once

#include <filesystem>

namespace kelvane::bench {

// Asks the kernel to forget the cached pages of every file under `folder`, so
// the next read comes from disk; best effort, pages in use elsewhere stay.
void evictFilesUnder(const std::filesystem::path& folder);

}  // namespace kelvane::bench
