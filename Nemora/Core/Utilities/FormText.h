#pragma once

#include <QString>

namespace nemora {

// What a form field's text means once typed: without leading and trailing
// spaces and tabs. Line breaks stay (a pasted address keeps what it had).
QString trimmedSpacesAndTabs(const QString& text);

}  // namespace nemora
