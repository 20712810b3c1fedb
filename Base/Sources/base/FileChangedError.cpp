/*
 * Builds an error with two texts: filesystem_error gets the path and the operation_canceled code,
 * while message_ holds the user's sentence, naming the file without its folder.
 */
#include <base/FileChangedError.h>

#include <system_error>

namespace base {

FileChangedError::FileChangedError(const std::filesystem::path& location)
    : std::filesystem::filesystem_error("changed since it was read", location,
                                        std::make_error_code(std::errc::operation_canceled)),
      message_("'" + location.filename().string() +
               "' changed on disk since it was opened, so it was not overwritten: open it again to see the "
               "change.") {}

}  // namespace base
