/*
 * Closes descriptors, dropping or returning close()'s result.
 */
#include <base/FileDescriptor.h>

#include <unistd.h>

namespace base {

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::close() {
    // Released first, so the destructor cannot close it again.
    const int fd = release();
    return fd >= 0 ? ::close(fd) : 0;
}

}  // namespace base
