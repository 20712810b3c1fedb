#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class TagWritable {
public:
    virtual ~TagWritable() = default;

    virtual void createTag(const std::string& name, const std::string& ref, const std::optional<std::string>& message) = 0;
    virtual void deleteTag(const std::string& name) = 0;
    virtual void deleteRemoteTag(const std::string& name, const std::string& remote) = 0;
    virtual void pushTag(const std::string& name, const std::string& remote, bool force) = 0;
    virtual void moveTag(const std::string& name, const std::string& target) = 0;
    // Points a tag that no longer exists back at the object it held (for an
    // annotated tag its tag object, so the annotation returns unchanged).
    // Fails when the tag exists or the object is gone.
    virtual void restoreTag(const std::string& name, const std::string& objectId) = 0;

    // A push that never overwrites the remote's tag.
    void pushTag(const std::string& name, const std::string& remote) { pushTag(name, remote, false); }
};

}  // namespace kelvane
