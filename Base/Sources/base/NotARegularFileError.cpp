/*
 * Passes the path and the caller's errno value to filesystem_error, so that code() can report it.
 */
#include <base/NotARegularFileError.h>

#include <system_error>

namespace base {

NotARegularFileError::NotARegularFileError(const std::filesystem::path& location, int error)
    : std::filesystem::filesystem_error("not a regular file", location,
                                        std::error_code(error, std::generic_category())) {}

}  // namespace base
