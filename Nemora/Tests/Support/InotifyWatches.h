#pragma once

// The inotify watches this process holds, as the kernel lists them: what a
// folder watcher placed, read from outside it.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace nemora::testing {

inline std::size_t inotifyWatchCount() {
    namespace fs = std::filesystem;
    std::size_t watches = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        if (linkError || target.string() != "anon_inode:inotify") continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("inotify wd:", 0) == 0) ++watches;
        }
    }
    return watches;
}

}  // namespace nemora::testing
