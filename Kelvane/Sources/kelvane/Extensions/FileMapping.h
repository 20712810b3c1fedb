#pragma once

#include <cstddef>
#include <memory>

namespace kelvane {

// A read-only view of a file that may still be growing: `room` bytes of
// address space from `data()`, of which only the part the file has reached
// may be read (past it a read faults). The file's pages stay with the view
// after its descriptor is closed; unmapped when the last holder lets go.
class FileMapping {
public:
    // The file from `offset` (a multiple of the page size) on; null when the
    // system refuses.
    static std::shared_ptr<const FileMapping> map(int fd, std::size_t offset, std::size_t room) noexcept;

    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    const char* data() const { return data_; }
    std::size_t room() const { return room_; }
    // Whether [text.data(), text.data() + size) lies inside the room.
    bool holds(const char* text, std::size_t size) const;

private:
    FileMapping(const char* data, std::size_t room) : data_(data), room_(room) {}
    const char* data_;
    std::size_t room_;
};

}  // namespace kelvane
