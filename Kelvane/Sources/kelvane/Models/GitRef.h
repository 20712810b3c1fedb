#pragma once

#include <kelvane/Models/RefType.h>

#include <cstddef>
#include <functional>
#include <string>

namespace kelvane {

// A branch or tag. `name` is the short name (main, origin/main, v1.0); `hash`
// is the commit it points at, peeled through annotated tags.
struct GitRef {
    std::string name;
    std::string hash;
    RefType type = RefType::localBranch;

    GitRef() = default;
    GitRef(std::string name, std::string hash, RefType type)
        : name(std::move(name)), hash(std::move(hash)), type(type) {}

    const std::string& id() const { return name; }

    friend bool operator==(const GitRef&, const GitRef&) = default;
};

}  // namespace kelvane

template <>
struct std::hash<kelvane::GitRef> {
    std::size_t operator()(const kelvane::GitRef& ref) const noexcept {
        std::size_t h = std::hash<std::string>{}(ref.name);
        h = h * 31 + std::hash<std::string>{}(ref.hash);
        return h * 31 + static_cast<std::size_t>(ref.type);
    }
};
