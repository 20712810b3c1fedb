#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace nemora {

// Replaces the file at `location` with `bytes`: written to a new file in the
// same folder, flushed, then renamed over the old one, so the file is never
// seen half written and a failure leaves the old one as it was. The new file
// gets `mode` when one is given; otherwise it keeps the permission bits of the
// regular file it replaces (a script stays executable), or, where there was
// none, the process's default (0666 less the umask). A symbolic link at
// `location` is replaced, never followed. Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& location, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt);

}  // namespace nemora
