#pragma once

#include <optional>
#include <string>

namespace nemora {

namespace fixtures {
class FixtureRepository;
}

// The change a diff scene shows, read from the fixture with git: src/app.c
// against HEAD where the working tree changed it, else the first other
// tracked file changed against HEAD (a conflicted one has no diff to draw),
// else, in a clean working tree, the newest commit's first file.
struct SceneChange {
    std::string path;
    // The commit that changed the file; none for the working tree.
    std::optional<std::string> commit;

    static SceneChange of(const fixtures::FixtureRepository& fixture);
    // git's patch of the change.
    std::string patch(const fixtures::FixtureRepository& fixture) const;
};

}  // namespace nemora
