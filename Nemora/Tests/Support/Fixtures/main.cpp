// nemora-fixture <kind> <folder>: builds a fixture repository in <folder>
// (absent or empty) and prints the environment to run git or the application
// in it, one NAME=value line each; the repository is <folder>/repo.
#include "Support/Fixtures/FixtureRepository.h"

#include <exception>
#include <iostream>

using namespace nemora::fixtures;

int main(int argc, char** argv) {
    if (argc != 3 || !fixtureKindNamed(argv[1])) {
        std::cerr << "usage: nemora-fixture standard|merge-conflict|large-history|hostile <folder>\n";
        return 2;
    }
    try {
        const FixtureRepository fixture = FixtureRepository::create(*fixtureKindNamed(argv[1]), argv[2]);
        for (const auto& [name, value] : fixture.environment()) std::cout << name << '=' << value << '\n';
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "nemora-fixture: " << failure.what() << '\n';
        return 1;
    }
}
