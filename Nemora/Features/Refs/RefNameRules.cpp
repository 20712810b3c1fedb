/*
 * Decides whether a whole ref name is acceptable and strips single characters that never are. The
 * two checks differ: filtered() looks at one character at a time, so its result, such as "a..b",
 * can still fail isValid().
 */
#include "Features/Refs/RefNameRules.h"

namespace nemora {

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool RefNameRules::isValid(std::string_view name) {
    if (name.empty() || name.front() == '-' || name == "HEAD") return false;
    if (name.find_first_not_of(validCharacters) != std::string_view::npos) return false;
    if (name.find("..") != std::string_view::npos || name.back() == '.') return false;
    // Every component: not empty (no leading, trailing or double slash), not
    // hidden, and no lock file name git would take for its own.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view component =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // "feature/a.b" passes as two components; "a//b" fails on the empty one and "x.lock/y" on
        // its first.
        if (component.empty() || component.front() == '.' || endsWith(component, ".lock")) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool RefNameRules::isValid(const QString& name) {
    // Other scripts become bytes outside the permitted set, so they are refused.
    const QByteArray utf8 = name.toUtf8();
    return isValid(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString RefNameRules::filtered(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // The range test must come before the cast: narrowed to 8 bits, U+0141 would become 0x41
        // and pass as "A".
        if (code < 0x80 && validCharacters.find(static_cast<char>(code)) != std::string_view::npos) {
            result.append(character);
        }
    }
    return result;
}

}  // namespace nemora
