#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nemora {

// The command line of the application:
//   --open <folder>        a repository to open (its work tree's top folder)
//   -h, --help             print the usage and quit
//   -v, --version          print the version and quit
//   <address>              an address the desktop opened with us (the
//                          sign-in callback), as "scheme:..."; one at most
// and, left out of the usage as no user needs it:
//   --report-first-paint   print firstPaintLine and the milliseconds since
//                          the start on standard error once the window has
//                          been painted (the start-up benchmark and the
//                          launch tests time the process itself), and
//                          repositoryShownLine once a repository is first on
//                          screen (the start has settled which one it shows)
struct ApplicationOptions {
    static constexpr auto firstPaintLine = "nemora: first paint";
    static constexpr auto repositoryShownLine = "nemora: repository shown";

    // What --help or --version prints, when the command line asks for either
    // (the first one given wins). Read before any application object exists,
    // so that both work without a display; the value of --open is never
    // taken for them.
    static std::optional<QString> immediateOutput(const QStringList& arguments);
    // The usage text of --help.
    static QString usage();
    // "nemora: first paint after <ms> ms".
    static QString firstPaintReport(qint64 milliseconds);

    std::optional<QString> repositoryPath;
    bool reportFirstPaint = false;
    // As given: the scheme's letter case matters to who takes it.
    std::optional<QString> openedURL;

    // The folder that opens the repository git finds at `path`
    // (GitRepository::workspaceFolder: the top of the work tree, or `path`
    // itself where that work tree is elsewhere), canonical; nothing, with the
    // reason in `error`, when git finds no work tree to show there. Runs git.
    static std::optional<QString> repositoryFolder(const QString& path, QString& error);

    // The options, or an error message for the user in `error`. `arguments`
    // starts with the program name, as QCoreApplication::arguments() does.
    static std::optional<ApplicationOptions> parse(const QStringList& arguments, QString& error);
};

}  // namespace nemora
