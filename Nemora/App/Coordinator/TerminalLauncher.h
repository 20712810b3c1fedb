#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nemora {

// Starts the user's terminal in a folder: $TERMINAL, then
// x-terminal-emulator, then the common terminals, without a shell.
class TerminalLauncher {
public:
    struct Command {
        QString program;  // the executable found
        QStringList arguments;
        QString workingDirectory;
        friend bool operator==(const Command&, const Command&) = default;
    };

    // The full path of an executable name, empty when it is not on PATH.
    using ExecutableLookup = std::function<QString(const QString& name)>;

    // The first candidate that is installed, or nothing. Terminals that take
    // a folder option get it too, as some start in their own folder otherwise.
    static std::optional<Command> command(const QString& folder, const QString& terminalVariable,
                                          const ExecutableLookup& findExecutable);

    // Starts it detached, with this process's environment; false when no
    // terminal was found or it did not start.
    static bool open(const QString& folder);
};

}  // namespace nemora
