/*
 * Picks the kind from the type bits alone; one execute bit is enough, so 0100010 gives executable.
 */
#include <kelvane/GitIndexReader/FileMode.h>

namespace kelvane {

std::optional<FileMode> fileModeFromRawValue(std::uint32_t raw) {
    switch (raw & 0170000) {
    case 0160000: return FileMode::gitlink;
    case 0120000: return FileMode::symlink;
    case 0100000: return (raw & 0111) ? FileMode::executable : FileMode::regular;
    default: return std::nullopt;
    }
}

}  // namespace kelvane
