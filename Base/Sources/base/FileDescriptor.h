#pragma once

namespace base {

// Owns one open file descriptor and closes it when destroyed or reset. The
// one owner of descriptors in the tree: every open(), pipe or socket that the
// code keeps goes into one.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes what it holds (ignoring the result) and takes `fd`.
    void reset(int fd = -1);
    // Closes what it holds and returns close()'s result: a write's last error
    // can show only here. Holds nothing afterwards.
    int close();

private:
    int fd_;
};

}  // namespace base
