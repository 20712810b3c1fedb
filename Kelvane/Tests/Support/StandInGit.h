#pragma once

#include <filesystem>
#include <string>

namespace kelvane::testing {

// Writes an executable shell script that plays git; `body` follows a
// "#!/bin/sh" line. Returns the script's path. Hand it to a runner as its only
// git candidate to control exactly what "git" prints, reads and how it exits.
std::filesystem::path writeStandInGit(const std::filesystem::path& path, const std::string& body);

}  // namespace kelvane::testing
