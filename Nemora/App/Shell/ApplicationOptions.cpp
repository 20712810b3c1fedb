#include "App/Shell/ApplicationOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace nemora {

std::optional<ApplicationOptions> ApplicationOptions::parse(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Open the repository in <folder>."),
                                  QStringLiteral("folder"));
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                         QStringLiteral("Write a PNG of every screen to <folder> and quit."),
                                         QStringLiteral("folder"));
    const QCommandLineOption reportFirstPaint(QStringLiteral("report-first-paint"),
                                              QStringLiteral("Say on standard error when the window is painted."));
    parser.addOptions({open, screenshots, reportFirstPaint});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // An address starts with a scheme and a colon; anything else is a stray word.
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 || (positional.size() == 1 && !address.match(positional.first()).hasMatch())) {
        error = QStringLiteral("Unexpected argument: %1").arg(positional.value(positional.size() > 1 ? 1 : 0));
        return std::nullopt;
    }

    ApplicationOptions options;
    if (!positional.isEmpty()) options.openedURL = positional.first();
    options.reportFirstPaint = parser.isSet(reportFirstPaint);
    if (parser.isSet(screenshots)) options.screenshotFolder = QDir(parser.value(screenshots)).absolutePath();
    if (parser.isSet(open)) {
        options.repositoryPath = repositoryFolder(parser.value(open));
        if (!options.repositoryPath) {
            error = QStringLiteral("Not a git repository: %1").arg(parser.value(open));
            return std::nullopt;
        }
    }
    return options;
}

std::optional<QString> ApplicationOptions::repositoryFolder(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QFileInfo folder(path);
    // A work tree's top folder holds ".git" (a folder, or a file in linked work trees).
    if (!folder.isDir() || !QFileInfo::exists(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".git")))) {
        return std::nullopt;
    }
    return folder.canonicalFilePath();
}

}  // namespace nemora
