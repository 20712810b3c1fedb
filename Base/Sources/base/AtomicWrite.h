#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The one atomic writer. Replaces the file at `location` with `bytes`:
// written to a new file beside it (under a fresh name cut to what a folder
// allows, however long the file's own), flushed, then renamed over the old
// one, and the folder flushed, so the file is never seen half written and a
// failure leaves the old one as it was. The new file gets `mode` when one is
// given; otherwise it keeps the permission bits of the regular file it
// replaces (a script stays executable), or, where there was none, the
// process's default (0666 less the umask). It keeps the replaced file's owner
// and group where the system allows. A symbolic link at `location` is
// replaced, never followed. With `expected`, the file is replaced only while
// it still holds exactly those bytes (checked just before the rename), else
// FileChangedError. Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& location, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt,
                         std::optional<std::string_view> expected = std::nullopt);

// The same, for bytes that come in pieces (a blob streamed from git): `fill`
// is handed a sink that writes each piece to the new file as it comes, so a
// file of any size never sits in memory whole.
using ByteSink = std::function<void(std::string_view)>;
void writeFileAtomically(const std::filesystem::path& location, const std::function<void(const ByteSink&)>& fill,
                         std::optional<std::filesystem::perms> mode = std::nullopt);

// The one link writer. Replaces what is at `location` (not followed if a
// link) with a symbolic link to `target`, made beside it under a fresh name
// and renamed over it, so nothing of the user's is touched on the way.
// Throws std::filesystem::filesystem_error.
void linkAtomically(const std::filesystem::path& location, const std::string& target);

}  // namespace base
