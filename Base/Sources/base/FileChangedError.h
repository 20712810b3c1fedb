#pragma once

#include <filesystem>
#include <string>

namespace base {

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

}  // namespace base
