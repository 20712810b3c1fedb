#pragma once

#include <QString>

#include <exception>

namespace nemora {

// The short identifier an error is reported by: cut from its textual form at
// the first "(" and then at the first "/" or line feed (separators in front
// are skipped), at most 80 characters, blanks and dots turned into "_",
// colons removed.
QString analyticsType(const QString& textualForm);

// The identifier of a failure: engine errors report their case name,
// AnalyticsDescribable errors their description, other exceptions `what()`.
QString analyticsType(const std::exception_ptr& error);

}  // namespace nemora
