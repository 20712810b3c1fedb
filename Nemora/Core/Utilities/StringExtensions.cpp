/*
 * Helpers for showing, splitting and searching text. matches folds both sides through
 * foldedForMatching, which strips diacritics before folding case, and then looks for a plain
 * substring. strippingStashHashPrefix relies on splitOnce to part the first word from the rest.
 * The functions keep no state between calls.
 */
#include "Core/Utilities/StringExtensions.h"

#include <kelvane/Extensions/CaseFolding.h>

#include <QLocale>

namespace nemora {

namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Canonical decomposition without combining marks: "café" -> "cafe".
QString withoutDiacritics(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        // Surrogate halves have a category of their own, so pairs pass through whole; spacing
        // combining marks are kept too.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) continue;
        result.append(c);
    }
    return result;
}

}  // namespace

QString singleLine(const QString& text) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The end counts as one more break, so the last piece is taken. In "a\r\nb" the empty
        // piece between CR and LF is dropped, giving "a b".
        if (i == text.size() || isLineBreak(text[i])) {
            if (i > start) pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return pieces.join(QLatin1Char(' ')).trimmed();
}

QStringList splitOnce(const QString& text, QChar separator) {
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != separator) continue;
        // Leading separators only move start: "  a  b" split at a space gives "a" and " b".
        const bool appended = i > start;
        if (appended) result.append(text.mid(start, i - start));
        start = i + 1;
        if (appended) break;
    }
    if (start < text.size()) result.append(text.mid(start));
    return result;
}

QString strippingStashHashPrefix(const QString& text) {
    const QStringList pieces = splitOnce(text, QLatin1Char(' '));
    // A hash with nothing after it yields one piece and is returned unchanged.
    if (pieces.size() != 2 || pieces[0].size() != 7) return text;
    for (QChar c : pieces[0]) {
        if (!isHexDigit(c)) return text;
    }
    return pieces[1];
}

QString foldedForMatching(const QString& text) {
    // Full Unicode case folding ("ß" matches "SS").
    return QString::fromStdString(kelvane::foldCase(withoutDiacritics(text).toStdString()));
}

bool matches(const QString& text, const QString& query) {
    if (query.isEmpty()) return false;
    const QString foldedQuery = foldedForMatching(query);
    // A query of combining marks alone can fold to nothing, and contains is true of an empty
    // string.
    if (foldedQuery.isEmpty()) return false;
    return foldedForMatching(text).contains(foldedQuery);
}

PathParts splitPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {QString(), path};
    // A path ending in "/" gives an empty name: "src/" becomes ("src/", "").
    return {path.left(slash + 1), path.mid(slash + 1)};
}

}  // namespace nemora
