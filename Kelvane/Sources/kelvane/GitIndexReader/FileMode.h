#pragma once

#include <cstdint>
#include <optional>

namespace kelvane {

// The kind of an index entry; the raw value is git's octal mode.
enum class FileMode : std::uint32_t {
    regular = 0100644,
    executable = 0100755,
    symlink = 0120000,
    gitlink = 0160000,
};

inline std::uint32_t rawValue(FileMode mode) { return static_cast<std::uint32_t>(mode); }

// Reads only the file-type bits (and, for files, the execute bits), so
// 100664 is regular and 100775 executable; an unknown type gives none.
std::optional<FileMode> fileModeFromRawValue(std::uint32_t raw);

inline bool isExecutable(FileMode mode) { return mode == FileMode::executable; }
inline bool isSymlink(FileMode mode) { return mode == FileMode::symlink; }
inline bool isSubmodule(FileMode mode) { return mode == FileMode::gitlink; }

}  // namespace kelvane
