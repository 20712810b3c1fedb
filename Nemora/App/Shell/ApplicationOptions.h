#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nemora {

// The command line of the application:
//   --open <folder>        a repository to open (its work tree's top folder)
//   --screenshots <folder> write a PNG of every screen there and quit
//   --report-first-paint   print firstPaintLine on standard error once the
//                          window has been painted (start-up measurements)
//   <address>              an address the desktop opened with us (the
//                          sign-in callback), as "scheme:..."; one at most
struct ApplicationOptions {
    static constexpr auto firstPaintLine = "nemora: first paint";

    std::optional<QString> repositoryPath;
    std::optional<QString> screenshotFolder;
    bool reportFirstPaint = false;
    // As given: the scheme's letter case matters to who takes it.
    std::optional<QString> openedURL;

    // The top folder of the work tree at `path`, canonical; nothing when
    // `path` is no such folder.
    static std::optional<QString> repositoryFolder(const QString& path);

    // The options, or an error message for the user in `error`. `arguments`
    // starts with the program name, as QCoreApplication::arguments() does.
    static std::optional<ApplicationOptions> parse(const QStringList& arguments, QString& error);
};

}  // namespace nemora
