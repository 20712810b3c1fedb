#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// What a repository's own settings (its config file, the worktree's, and the
// files they include) say about programs git would start during a fetch or
// a listing of the remote's refs. Work the user did not start runs nothing
// that only the folder names: a folder someone else prepared must not run
// code because it was opened.
class RepositoryOwnPrograms {
public:
    struct Setting {
        std::string scope;
        std::string key;  // as git lists it: section and name in lower case
        std::string value;
        bool operator==(const Setting&) const = default;
    };

    // The settings of `git config --list --show-scope -z`; none when a record
    // cannot be read.
    static std::optional<std::vector<Setting>> parse(std::string_view listing);

    // The first setting of the repository's own that names a program such a
    // run would start (an upload-pack, an ssh or proxy command, a credential
    // helper, an allowed or addressed `ext::` transport, a hooks folder, an
    // alternate-refs command), or none.
    static std::optional<std::string> namedProgram(const std::vector<Setting>& settings);

    // True when the user's own settings chose a hooks folder outside the
    // repository's files (an absolute core.hooksPath): its hooks are the user's.
    static bool hooksChosenByUser(const std::vector<Setting>& settings);

    // The ssh command the settings give, as git would take it (the last one).
    static std::optional<std::string> sshCommand(const std::vector<Setting>& settings);
};

}  // namespace kelvane
