/*
 * Reads a NUL-separated listing of git settings, each with its scope, and finds in it the settings
 * that make git start a program. The parser turns the listing into a vector in listing order, and
 * the queries scan that vector without running git or keeping state. One query looks only at local
 * and worktree settings, one only at the other scopes, and the ssh command may come from either.
 * Keys are compared with lower-case names, so the listing must carry them in that form.
 */
#include <kelvane/GitRepository/RepositoryOwnPrograms.h>

namespace kelvane {

namespace {

bool isRepositorysOwn(const RepositoryOwnPrograms::Setting& setting) {
    return setting.scope == "local" || setting.scope == "worktree";
}

// "remote.my.origin.url" is the section "remote", the subsection "my.origin"
// and the name "url": only the section and the name are git's lower case.
struct KeyParts {
    std::string_view section;
    std::optional<std::string_view> subsection;
    std::string_view name;
};

// The returned views point into `key`, which must outlive them. Cutting at the outermost dots
// keeps dots inside the subsection; "core.sshcommand" has a single dot and so no subsection.
KeyParts partsOf(std::string_view key) {
    const std::size_t first = key.find('.');
    const std::size_t last = key.rfind('.');
    if (first == std::string_view::npos) return {key, std::nullopt, {}};
    if (first == last) return {key.substr(0, first), std::nullopt, key.substr(last + 1)};
    return {key.substr(0, first), key.substr(first + 1, last - first - 1), key.substr(last + 1)};
}

bool namesProgram(const RepositoryOwnPrograms::Setting& setting) {
    const KeyParts key = partsOf(setting.key);
    // For an "ext::" address git runs the rest of it as a command.
    const bool ext = setting.value.starts_with("ext::");
    if (key.section == "core") {
        return !key.subsection && (key.name == "sshcommand" || key.name == "gitproxy" ||
                                   key.name == "alternaterefscommand" || key.name == "hookspath");
    }
    if (key.section == "remote") return key.name == "uploadpack" || (key.name == "url" && ext);
    // The replacement address is the subsection, not the value, so "ext::" is looked for there.
    if (key.section == "url") return key.name == "insteadof" && key.subsection && key.subsection->starts_with("ext::");
    // An empty helper only clears the list.
    if (key.section == "credential") return key.name == "helper" && !setting.value.empty();
    if (key.section == "protocol") return key.name == "allow" && setting.value != "never";
    return false;
}

}  // namespace

std::optional<std::vector<RepositoryOwnPrograms::Setting>> RepositoryOwnPrograms::parse(std::string_view listing) {
    std::vector<Setting> settings;
    while (!listing.empty()) {
        const std::size_t scopeEnd = listing.find('\0');
        // A record cut short voids the whole listing, so a partial one is never taken for
        // complete; an empty listing gives an empty vector.
        if (scopeEnd == std::string_view::npos) return std::nullopt;
        const std::size_t entryEnd = listing.find('\0', scopeEnd + 1);
        if (entryEnd == std::string_view::npos) return std::nullopt;
        const std::string_view entry = listing.substr(scopeEnd + 1, entryEnd - scopeEnd - 1);
        // A key without "=" in the file has no line feed and no value.
        const std::size_t feed = entry.find('\n');
        Setting setting{std::string(listing.substr(0, scopeEnd)), std::string(entry.substr(0, feed)), {}};
        if (feed != std::string_view::npos) setting.value = std::string(entry.substr(feed + 1));
        if (setting.scope.empty() || setting.key.empty()) return std::nullopt;
        settings.push_back(std::move(setting));
        listing.remove_prefix(entryEnd + 1);
    }
    return settings;
}

std::optional<std::string> RepositoryOwnPrograms::namedProgram(const std::vector<Setting>& settings) {
    for (const Setting& setting : settings) {
        if (isRepositorysOwn(setting) && namesProgram(setting)) return setting.key;
    }
    return std::nullopt;
}

bool RepositoryOwnPrograms::hooksChosenByUser(const std::vector<Setting>& settings) {
    for (const Setting& setting : settings) {
        // A relative folder is one inside each repository's files.
        const bool outside = setting.value.starts_with('/') || setting.value.starts_with('~');
        if (setting.key == "core.hookspath" && !isRepositorysOwn(setting) && outside) return true;
    }
    return false;
}

std::optional<std::string> RepositoryOwnPrograms::sshCommand(const std::vector<Setting>& settings) {
    std::optional<std::string> command;
    for (const Setting& setting : settings) {
        // The last entry wins, whatever its scope; an empty value still counts as set.
        if (setting.key == "core.sshcommand") command = setting.value;
    }
    return command;
}

}  // namespace kelvane
