/*
 * Moves two indexes inward past spaces and tabs and copies what lies between; blank-only text
 * leaves both equal and gives an empty string.
 */
#include "Core/Utilities/FormText.h"

namespace nemora {

QString trimmedSpacesAndTabs(const QString& text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace nemora
