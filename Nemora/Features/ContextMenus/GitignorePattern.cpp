#include "Features/ContextMenus/GitignorePattern.h"

namespace nemora {

namespace {

// Escapes the wildcard and escape characters; the start and the end of a
// whole pattern are the callers' concern.
std::string escapedGlob(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') result += '\\';
        result += c;
    }
    return result;
}

// git drops unescaped spaces at the end of a line.
std::string withTrailingSpacesEscaped(std::string_view glob) {
    std::size_t end = glob.size();
    while (end > 0 && glob[end - 1] == ' ') --end;
    std::string result(glob.substr(0, end));
    for (std::size_t i = end; i < glob.size(); ++i) result += "\\ ";
    return result;
}

std::string_view lastComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string GitignorePattern::fileName(std::string_view path) { return std::string(lastComponent(path)); }

std::string GitignorePattern::fileExtension(std::string_view path) {
    const std::string_view name = lastComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

std::string GitignorePattern::parentDirectory(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(lastComponent(path.substr(0, slash)));
}

std::string GitignorePattern::escaped(std::string_view text) {
    std::string pattern = withTrailingSpacesEscaped(escapedGlob(text));
    if (!pattern.empty() && (pattern.front() == '#' || pattern.front() == '!')) pattern.insert(0, 1, '\\');
    return pattern;
}

std::string GitignorePattern::forPath(std::string_view path) { return escaped(path); }

std::string GitignorePattern::forExtension(std::string_view extension) {
    return "*." + withTrailingSpacesEscaped(escapedGlob(extension));
}

std::string GitignorePattern::forFolder(std::string_view folder) {
    // Spaces before the slash are not trailing; a leading "#" or "!" still is
    // the start of the line.
    std::string pattern = escapedGlob(folder);
    if (!pattern.empty() && (pattern.front() == '#' || pattern.front() == '!')) pattern.insert(0, 1, '\\');
    return pattern + "/";
}

}  // namespace nemora
