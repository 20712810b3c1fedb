/*
 * Checks which terminal program TerminalLauncher::command picks for a folder, and with which
 * arguments, from a table of cases. The machine's own programs play no part: a lookup built from
 * each case's installed list answers instead.
 */
#include "App/Coordinator/TerminalLauncher.h"

#include <gtest/gtest.h>

namespace terminal_launcher_tests {

using namespace nemora;

TEST(TerminalLauncherTest, TheFirstInstalledCandidateStartsInTheFolderWithItsOwnFolderOption) {
    struct Case {
        const char* name;
        QString terminalVariable;
        // The names the lookup will find. Their order means nothing: with xterm listed before
        // konsole, konsole is still expected, because the launcher's own order decides.
        QStringList installed;
        std::optional<TerminalLauncher::Command> expected;
    };
    const QString folder = QStringLiteral("/home/me/my repo");
    const std::vector<Case> cases = {
        {"$TERMINAL first", "kitty", {"kitty", "x-terminal-emulator"},
         TerminalLauncher::Command{"/usr/bin/kitty", {"--directory", folder}, folder}},
        {"$TERMINAL as a path", "/opt/bin/gnome-terminal", {"/opt/bin/gnome-terminal"},
         TerminalLauncher::Command{"/opt/bin/gnome-terminal", {"--working-directory=" + folder}, folder}},
        {"$TERMINAL not installed", "nosuchterm", {"x-terminal-emulator", "konsole"},
         TerminalLauncher::Command{"/usr/bin/x-terminal-emulator", {}, folder}},
        {"common ones in order", "", {"xterm", "konsole"},
         TerminalLauncher::Command{"/usr/bin/konsole", {"--workdir", folder}, folder}},
        {"wezterm", "", {"wezterm"}, TerminalLauncher::Command{"/usr/bin/wezterm", {"start", "--cwd", folder}, folder}},
        {"none at all", "", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lookup = [&](const QString& name) {
            // An empty string means not installed. A full path comes back unchanged, while a bare
            // name such as kitty becomes /usr/bin/kitty.
            if (!c.installed.contains(name)) return QString();
            return name.startsWith('/') ? name : QStringLiteral("/usr/bin/") + name;
        };
        EXPECT_EQ(TerminalLauncher::command(folder, c.terminalVariable, lookup), c.expected);
    }
}

}  // namespace terminal_launcher_tests
