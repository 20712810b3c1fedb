/*
 * Reads the command line in two passes. immediateOutput() scans the raw arguments by hand for help
 * and version; parse() goes through them with QCommandLineParser and returns either a full set of
 * options or nullopt with a message in `error`. A folder given to --open passes through
 * repositoryFolder(), so the result holds the folder git settles on, not the text as typed.
 */
#include "App/Shell/ApplicationOptions.h"

#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace nemora {

namespace {

// Options whose value is the next argument, which the scan must step over. Written as
// --open=<folder>, option and value are one argument and there is nothing to skip.
bool takesValue(const QString& argument) {
    return argument == QStringLiteral("--open") || argument == QStringLiteral("-open");
}

}  // namespace

std::optional<QString> ApplicationOptions::immediateOutput(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // What follows "--" is positional, so `nemora -- --help` prints no usage.
        if (argument == QStringLiteral("--")) break;
        if (takesValue(argument)) {
            // Skips the value: in `nemora --open --help` the folder is named "--help", and the
            // scan returns nothing.
            ++i;
        } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            return usage();
        } else if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v")) {
            return QStringLiteral("nemora %1\n").arg(CurrentAppVersion::buildVersion());
        }
    }
    return std::nullopt;
}

QString ApplicationOptions::usage() {
    return QStringLiteral(
        "Usage: nemora [options] [address]\n"
        "A Git client for the desktop.\n"
        "\n"
        "Options:\n"
        "  --open <folder>         Open the repository in <folder>.\n"
        "  -h, --help              Print this help and quit.\n"
        "  -v, --version           Print the version and quit.\n"
        "\n"
        "Arguments:\n"
        "  address                 An address the desktop opens with nemora\n"
        "                          (the sign-in callback).\n");
}

QString ApplicationOptions::firstPaintReport(qint64 milliseconds) {
    // For 412 this gives "nemora: first paint after 412 ms".
    return QStringLiteral("%1 after %2 ms").arg(QLatin1String(firstPaintLine)).arg(milliseconds);
}

std::optional<ApplicationOptions> ApplicationOptions::parse(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Open the repository in <folder>."),
                                  QStringLiteral("folder"));
    const QCommandLineOption reportFirstPaint(QStringLiteral("report-first-paint"),
                                              QStringLiteral("Say on standard error when the window is painted."));
    // Taken before the application starts (immediateOutput); known here so
    // that they are not refused.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({open, reportFirstPaint, help, version});
    // parse() only reports a bad command line, where process() would print the error and quit by
    // itself; the caller decides what to do with the message.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // An address starts with a scheme and a colon; anything else is a stray word.
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 || (positional.size() == 1 && !address.match(positional.first()).hasMatch())) {
        // Names the argument that is too many: `nemora a:b word` has two and reports the second,
        // `nemora word` has one and reports that. Both say "word".
        error = QStringLiteral("Unexpected argument: %1").arg(positional.value(positional.size() > 1 ? 1 : 0));
        return std::nullopt;
    }

    ApplicationOptions options;
    if (!positional.isEmpty()) options.openedURL = positional.first();
    options.reportFirstPaint = parser.isSet(reportFirstPaint);
    if (parser.isSet(open)) {
        options.repositoryPath = repositoryFolder(parser.value(open), error);
        // repositoryFolder() has already put the reason in `error`.
        if (!options.repositoryPath) return std::nullopt;
    }
    return options;
}

std::optional<QString> ApplicationOptions::repositoryFolder(const QString& path, QString& error) {
    const QFileInfo folder(path);
    const QString none = QStringLiteral("No Git repository in %1").arg(path);
    // A missing path or a plain file stops here, before git is run.
    if (path.isEmpty() || !folder.isDir()) {
        error = none;
        return std::nullopt;
    }
    try {
        // A relative path is resolved against the current directory of the process.
        const std::filesystem::path opening =
            kelvane::GitRepository::workspaceFolder(folder.absoluteFilePath().toStdString());
        // Links are resolved, so one repository reached by two routes gives the same path.
        return QFileInfo(QString::fromStdString(opening.string())).canonicalFilePath();
    } catch (const kelvane::GitError& gitError) {
        // Where git found a repository without a work tree to show, the
        // engine's words say which (a bare one, say).
        error = gitError.kind() == kelvane::GitError::Case::notARepository ? none : QString::fromUtf8(gitError.what());
    } catch (const std::exception& failure) {
        // Any other failure keeps the plain sentence and adds its cause after a colon.
        error = QStringLiteral("%1: %2").arg(none, QString::fromUtf8(failure.what()));
    }
    return std::nullopt;
}

}  // namespace nemora
