/*
 * Finds a terminal program and starts it in a folder. The candidates are tried in order: the
 * TERMINAL variable, x-terminal-emulator, then a fixed list, and the first one the lookup finds is
 * used. The lookup is passed in, so the choice itself neither searches the system nor starts
 * anything.
 */
#include "App/Coordinator/TerminalLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace nemora {

namespace {

// Order is preference: with both kitty and xterm installed, kitty is chosen.
constexpr std::array commonTerminals{
    "gnome-terminal", "konsole", "xfce4-terminal", "kitty", "alacritty", "foot", "tilix", "wezterm", "xterm",
};

// Each argument is one argv element, so a folder with blanks needs no quoting.
QStringList folderArguments(const QString& terminal, const QString& folder) {
    // The variable may hold a full path: /usr/bin/kitty is matched as kitty and gives --directory
    // and the folder.
    const QString name = QFileInfo(terminal).fileName();
    if (name == QLatin1String("gnome-terminal") || name == QLatin1String("xfce4-terminal") ||
        name == QLatin1String("tilix") || name == QLatin1String("foot")) {
        return {QStringLiteral("--working-directory=") + folder};
    }
    if (name == QLatin1String("konsole")) return {QStringLiteral("--workdir"), folder};
    if (name == QLatin1String("kitty")) return {QStringLiteral("--directory"), folder};
    if (name == QLatin1String("alacritty")) return {QStringLiteral("--working-directory"), folder};
    if (name == QLatin1String("wezterm")) return {QStringLiteral("start"), QStringLiteral("--cwd"), folder};
    // x-terminal-emulator, xterm and unknown ones start in their working directory.
    return {};
}

}  // namespace

std::optional<TerminalLauncher::Command> TerminalLauncher::command(const QString& folder,
                                                                   const QString& terminalVariable,
                                                                   const ExecutableLookup& findExecutable) {
    QStringList candidates;
    const QString chosen = terminalVariable.trimmed();
    // A blank variable counts as unset.
    if (!chosen.isEmpty()) candidates.append(chosen);
    candidates.append(QStringLiteral("x-terminal-emulator"));
    for (const char* terminal : commonTerminals) candidates.append(QString::fromLatin1(terminal));

    for (const QString& candidate : candidates) {
        const QString program = findExecutable(candidate);
        // A chosen terminal that is not installed is no error; the next candidate is tried.
        if (program.isEmpty()) continue;
        // The folder is also the working directory, which is what places the terminals that get no
        // arguments.
        return Command{program, folderArguments(candidate, folder), folder};
    }
    return std::nullopt;
}

bool TerminalLauncher::open(const QString& folder) {
    const auto found = command(folder, qEnvironmentVariable("TERMINAL"),
                               [](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (!found) return false;
    // Detached, so the terminal outlives the application. A program that is found but fails to
    // start gives false; no further candidate is tried.
    return QProcess::startDetached(found->program, found->arguments, found->workingDirectory);
}

}  // namespace nemora
