/*
 * Builds the text of a desktop entry, puts it on disk and points a URL scheme at it. contents()
 * assembles the text, with execArgument() escaping the program path; write() compares that text
 * with the file in place and replaces it only when they differ. registerHandler() passes on
 * nothing but the entry's file name, so the entry has to be written before it can take effect.
 */
#include "App/Shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace nemora {

namespace {

// Characters that make an Exec argument need quotes.
bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// A Name value on one line.
QString singleLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace

// Two layers of escaping, in this order: quoting for the Exec line, then the string value's own. A
// path /a$b is first quoted as "/a\$b" and ends as "/a\\$b"; /a b only gains quotes, and a plain
// path without reserved characters or percent signs comes back unchanged.
QString DesktopEntry::execArgument(const QString& path) {
    QString argument;
    if (std::any_of(path.begin(), path.end(), isReserved)) {
        argument = QStringLiteral("\"");
        for (QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
                argument += QLatin1Char('\\');
            }
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = path;
    }
    // A field code starts with "%"; the string value escapes backslashes once more.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Has to follow the quoting, since the backslashes added there need doubling too: one
    // backslash in the path ends as four.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}

std::optional<QString> DesktopEntry::contents(const QString& executable, const QString& scheme, const QString& name) {
    if (executable.contains(QLatin1Char('\n')) || executable.contains(QLatin1Char('\r'))) return std::nullopt;
    // The three values go in by one arg() call, which replaces in a single pass, so a "%2" inside
    // the name stays as text. "%u" is no place marker to arg() and reaches the entry as it is.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=%1\n"
               "Exec=%2 %u\n"
               "Terminal=false\n"
               "Categories=Development;RevisionControl;\n"
               "MimeType=x-scheme-handler/%3;\n")
        .arg(singleLine(name), execArgument(executable), scheme);
}

std::optional<bool> DesktopEntry::write(const QString& applicationsFolder, const QString& executable,
                                        const QString& scheme, const QString& name) {
    const auto text = contents(executable, scheme, name);
    if (!text || applicationsFolder.isEmpty() || !QDir().mkpath(applicationsFolder)) return std::nullopt;
    const QString path = QDir(applicationsFolder).filePath(QString::fromLatin1(fileName));
    const QByteArray bytes = text->toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return false;
    existing.close();

    // QSaveFile writes to a temporary file and renames it on commit(), so a failure part way
    // leaves the earlier entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return std::nullopt;
    return true;
}

bool DesktopEntry::registerHandler(const QString& scheme, const QString& xdgMime) {
    const QString program = xdgMime.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-mime")) : xdgMime;
    if (program.isEmpty()) return false;
    // True means only that the program started; its exit code is not waited for.
    return QProcess::startDetached(program, {QStringLiteral("default"), QString::fromLatin1(fileName),
                                             QStringLiteral("x-scheme-handler/") + scheme});
}

}  // namespace nemora
