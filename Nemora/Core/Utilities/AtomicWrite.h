#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nemora {

// Thrown instead of replacing a file that no longer holds the bytes its
// writer started from: someone changed it meanwhile (an editor, a terminal),
// and writing would lose that change. `what()` is the sentence the user sees.
class FileChangedError : public std::filesystem::filesystem_error {
public:
    explicit FileChangedError(const std::filesystem::path& location);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Replaces the file at `location` with `bytes`: written to a new file in the
// same folder, flushed, then renamed over the old one, so the file is never
// seen half written and a failure leaves the old one as it was. The new file
// gets `mode` when one is given; otherwise it keeps the permission bits of the
// regular file it replaces (a script stays executable), or, where there was
// none, the process's default (0666 less the umask). A symbolic link at
// `location` is replaced, never followed. With `expected`, the file is
// replaced only while it still holds exactly those bytes (checked just before
// the rename), else FileChangedError. Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& location, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt,
                         std::optional<std::string_view> expected = std::nullopt);

// Replaces what is at `location` (not followed if a link) with a symbolic
// link to `target`, made beside it under a fresh name and renamed over it.
// Throws std::filesystem::filesystem_error.
void linkAtomically(const std::filesystem::path& location, const std::string& target);

}  // namespace nemora
