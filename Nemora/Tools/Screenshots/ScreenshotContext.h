#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace nemora {

class MainWindow;

namespace fixtures {
class FixtureRepository;
}

// What a screen needs to put itself on view for a screenshot. Scenes that
// make scratch repositories run git through the fixture, under its isolated
// configuration.
struct ScreenshotContext {
    MainWindow& window;
    std::optional<QString> repositoryPath;
    const fixtures::FixtureRepository* fixture = nullptr;

    // Throws when the scene was given no fixture.
    const fixtures::FixtureRepository& requireFixture() const {
        if (!fixture) throw std::runtime_error("no fixture repository to show");
        return *fixture;
    }
};

}  // namespace nemora
