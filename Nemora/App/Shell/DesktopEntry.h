#pragma once

#include <QString>

#include <optional>

namespace nemora {

// The desktop entry that makes the sign-in callback scheme open this
// program: written for the user into their applications folder and made the
// scheme's handler with xdg-mime.
class DesktopEntry {
public:
    static constexpr auto fileName = "nemora.desktop";

    // The entry's text; nothing when the program's path cannot be written
    // into an Exec line (it holds a line break).
    static std::optional<QString> contents(const QString& executable, const QString& scheme, const QString& name);

    // `path` as one argument of an Exec line: quoted and escaped when it needs
    // it, then escaped as a string value.
    static QString execArgument(const QString& path);

    // Writes the entry into `applicationsFolder` unless the same text is
    // there: true when written, false when it was there already, nothing
    // when it cannot be written.
    static std::optional<bool> write(const QString& applicationsFolder, const QString& executable, const QString& scheme,
                                     const QString& name);

    // Makes the entry the scheme's handler: `xdgMime` (found on PATH when
    // empty) runs on its own, without a shell. False when there is none.
    static bool registerHandler(const QString& scheme, const QString& xdgMime = {});
};

}  // namespace nemora
