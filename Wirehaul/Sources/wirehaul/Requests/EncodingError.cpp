/*
 * Builds the message from the case's number, so reordering the enumeration changes the text.
 */
#include <wirehaul/Requests/EncodingError.h>

#include <string>

namespace wirehaul {

EncodingError::EncodingError(Case c)
    : std::runtime_error("The operation couldn\u2019t be completed. (Wirehaul.EncodingError error " +
                         std::to_string(static_cast<int>(c)) + ".)"),
      case_(c) {}

}  // namespace wirehaul
