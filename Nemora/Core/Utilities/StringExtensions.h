#pragma once

#include <QString>
#include <QStringList>

namespace nemora {

// The folder part (with its trailing "/") and the file name of a path.
struct PathParts {
    QString dir;
    QString name;
    friend bool operator==(const PathParts&, const PathParts&) = default;
};

// The text as one line: pieces between line breaks, empty ones dropped, joined
// by single spaces and trimmed at both ends.
QString singleLine(const QString& text);

// The text without a leading seven-digit abbreviated hash and the space after it.
QString strippingStashHashPrefix(const QString& text);

// Whether `text` contains `query`, ignoring case and diacritics. An empty query
// matches nothing.
bool matches(const QString& text, const QString& query);

// The form `matches` compares: without diacritics and under full case folding.
// `matches(text, query)` is `foldedForMatching(text).contains(foldedForMatching(query))`
// for a query whose folded form is not empty, so callers that test many texts
// against one query fold each text once.
QString foldedForMatching(const QString& text);

// Splits at the last "/": ("src/app/", "main.cpp"); no "/" gives an empty dir.
PathParts splitPath(const QString& path);

// Splits at the first separator into at most two pieces, skipping empty pieces
// in front of it; the second piece is the rest, unchanged.
QStringList splitOnce(const QString& text, QChar separator);

}  // namespace nemora
