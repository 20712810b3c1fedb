#pragma once

#include <QString>

namespace nemora {

// What the Updates pane shows.
enum class UpdateStatus { notChecked, checking, upToDate, available, failed };

// The pane's text key ("available" is formatted with the version).
QString textKey(UpdateStatus status);

}  // namespace nemora
