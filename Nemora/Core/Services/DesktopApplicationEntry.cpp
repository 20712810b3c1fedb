/*
 * Reads a .desktop file and turns its Exec line into a program and arguments that open a given
 * file. Reading keeps the name, icon and command of the main group; building the command splits
 * Exec into words first and expands the field codes in each word afterwards. Escapes are undone in
 * two stages, first those of the file's string values, then those inside quoted arguments.
 * Unusable entries give an empty optional instead of throwing.
 */
#include "Core/Services/DesktopApplicationEntry.h"

#include "Core/Utilities/Localized.h"
#include "Core/Utilities/PathText.h"

#include <QFile>
#include <QUrl>

namespace nemora {

namespace {

// The escapes of a string value: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result.append(u' '); break;
        case 'n': result.append(u'\n'); break;
        case 't': result.append(u'\t'); break;
        case 'r': result.append(u'\r'); break;
        case '\\': result.append(u'\\'); break;
        // Unknown escapes keep their backslash, because the quoting rules of Exec need it later:
        // \" must reach splitExecArguments intact.
        default:
            result.append(u'\\');
            result.append(next);
        }
    }
    return result;
}

}  // namespace

bool DesktopApplicationEntry::isEntryPath(const QString& path) {
    return path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive);
}

std::optional<DesktopApplicationEntry> DesktopApplicationEntry::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    DesktopApplicationEntry entry;
    entry.path_ = path;
    // Starts false, so keys ahead of the first group header are ignored.
    bool inMainGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            // Any other header switches reading off, so the Exec of an action group cannot replace
            // the main one.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without an equals sign (-1) and those with an empty key (0).
        if (equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        // Trimmed before unescaping, so that blanks written as \s at either end survive.
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        // Localised keys ("Name[de]") are left for the plain one.
        if (key == QStringLiteral("Name")) entry.name_ = value;
        else if (key == QStringLiteral("Exec")) entry.exec_ = value;
        else if (key == QStringLiteral("Icon")) entry.icon_ = value;
    }
    // An entry without a command cannot open anything, so it counts as unreadable.
    if (entry.exec_.isEmpty()) return std::nullopt;
    return entry;
}

// Splits at blanks and tabs outside double quotes and marks each word that had quotes. For
// example, ed "my file" gives ed and my file, the second one marked. Text written as \\$ inside
// quotes in the file arrives here as \$ and ends as $.
std::optional<QList<DesktopApplicationEntry::ExecArgument>> DesktopApplicationEntry::splitExecArguments(
    const QString& exec) {
    QList<ExecArgument> arguments;
    ExecArgument current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                const QChar next = exec.at(i + 1);
                // Inside quotes a backslash escapes only these four characters; before any other
                // it is an ordinary character.
                if (next == u'"' || next == u'`' || next == u'$' || next == u'\\') {
                    current.text.append(next);
                    ++i;
                } else {
                    current.text.append(c);
                }
            } else {
                current.text.append(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            // Runs of blanks add no empty words, since only a started argument is stored.
            if (inArgument) arguments.append(current);
            current = {};
            inArgument = false;
            continue;
        }
        // Set before the quote test, so that "" counts as an empty argument and not as nothing.
        inArgument = true;
        if (c == u'"') {
            quoted = true;
            // The mark covers the whole word even if only part was quoted: a"b" becomes ab, marked
            // as quoted.
            current.quoted = true;
        } else {
            current.text.append(c);
        }
    }
    // An unclosed quote makes the whole line invalid; no partial list is returned.
    if (quoted) return std::nullopt;
    if (inArgument) arguments.append(current);
    return arguments;
}

namespace {

bool isFileFieldCode(QChar code) {
    return code == u'f' || code == u'F' || code == u'u' || code == u'U';
}

// A file or URL code anywhere in the argument ("%%f" is a literal "%f").
bool containsFileFieldCode(const QString& argument) {
    for (qsizetype i = 0; i + 1 < argument.size(); ++i) {
        if (argument.at(i) != u'%') continue;
        if (isFileFieldCode(argument.at(i + 1))) return true;
        // Steps over the pair just read, so the second percent sign of "%%f" is not taken as the
        // start of "%f".
        ++i;
    }
    return false;
}

}  // namespace

// Builds the words to run, program first. The refusal text is set only when a file code sits
// inside a longer or quoted argument; the other failures return nothing and leave it untouched, so
// callers cannot rely on it being filled.
std::optional<QStringList> DesktopApplicationEntry::commandLine(const QString& file, QString* refusal) const {
    const auto split = splitExecArguments(exec_);
    if (!split || split->isEmpty()) return std::nullopt;
    QStringList result;
    bool placedFile = false;
    for (const ExecArgument& exec : *split) {
        const QString& argument = exec.text;
        // Whole-argument codes: the file, or expansions to several words.
        if (!exec.quoted && (argument == QStringLiteral("%f") || argument == QStringLiteral("%F"))) {
            result.append(file);
            placedFile = true;
            continue;
        }
        if (!exec.quoted && (argument == QStringLiteral("%u") || argument == QStringLiteral("%U"))) {
            // This form passes a URL, with a space in the name encoded as %20, where %f passes the
            // plain path.
            result.append(pathURL(file).toString(QUrl::FullyEncoded));
            placedFile = true;
            continue;
        }
        // Pasted into a longer argument the name would be read as part of a
        // command (a shell's, or the editor's own): never.
        if (containsFileFieldCode(argument)) {
            if (refusal) {
                *refusal = Localized(QStringLiteral("editor.refused.fileInsideArgument"),
                                     name_.isEmpty() ? path_ : name_, argument);
            }
            return std::nullopt;
        }
        // Handled ahead of the loop below, where the code would expand to nothing; it yields two
        // words, or none without an icon.
        if (!exec.quoted && argument == QStringLiteral("%i")) {
            if (!icon_.isEmpty()) result << QStringLiteral("--icon") << icon_;
            continue;
        }
        // Splitting is already done, so a name such as "My Editor" put in for %c stays within one
        // argument.
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            // A percent sign at the end has no code after it and is kept as it is.
            if (c != u'%' || i + 1 == argument.size()) {
                expanded.append(c);
                continue;
            }
            const QChar code = argument.at(++i);
            switch (code.unicode()) {
            case '%': expanded.append(u'%'); break;
            case 'c': expanded.append(name_); break;
            case 'k': expanded.append(path_); break;
            default: break;  // deprecated or unknown codes expand to nothing
            }
        }
        // An argument made up only of codes without a value is left out, so the program gets no
        // empty word for it.
        if (!expanded.isEmpty()) result.append(expanded);
    }
    // Must come before the file is appended: with nothing left of the command, the file itself
    // would become the program to run.
    if (result.isEmpty()) return std::nullopt;
    // Commands without a file code get the file as last argument: "ed -n" with /a/b becomes ed,
    // -n, /a/b.
    if (!placedFile) result.append(file);
    return result;
}

}  // namespace nemora
