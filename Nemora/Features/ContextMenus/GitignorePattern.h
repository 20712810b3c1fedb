#pragma once

#include <string>
#include <string_view>

namespace nemora {

// Ignore-file patterns made from a repository path. Names are taken
// literally: a "#" or "!" at the start, "*", "?", "[" and "\" anywhere and
// trailing spaces are escaped, so that the pattern matches the file it was
// made from and no other.
class GitignorePattern {
public:
    // The last path component: "main.c" for "src/app/main.c".
    static std::string fileName(std::string_view path);
    // The last component's extension without the dot; empty for none, for a
    // name ending in a dot and for a name that only starts with one (".env").
    static std::string fileExtension(std::string_view path);
    // The name of the folder holding the file; empty at the top level.
    static std::string parentDirectory(std::string_view path);

    // The path itself: a top-level name matches that name in every folder.
    static std::string forPath(std::string_view path);
    // Every file with this extension.
    static std::string forExtension(std::string_view extension);
    // Every folder of this name.
    static std::string forFolder(std::string_view folder);

    // `text` as a pattern that matches exactly it.
    static std::string escaped(std::string_view text);
};

}  // namespace nemora
