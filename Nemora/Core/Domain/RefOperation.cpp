/*
 * Compares optional ref names, trying exact bytes first and Unicode NFC forms only when those
 * differ, so identical names skip the conversion.
 */
#include "Core/Domain/RefOperation.h"

#include <QString>

namespace nemora {

bool RefOperation::sameRefName(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    if (*a == *b) return true;
    return QString::fromStdString(*a).normalized(QString::NormalizationForm_C) ==
           QString::fromStdString(*b).normalized(QString::NormalizationForm_C);
}

}  // namespace nemora
