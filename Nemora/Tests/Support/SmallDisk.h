#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace nemora::testing {

// A small tmpfs mounted over a folder, unmounted when it goes: the disk that
// fills up or turns read-only under a test. Mounting needs root; a test
// skips when mounted() is false.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
        std::filesystem::create_directories(at);
        const std::string options = "size=" + size;
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    // Fills the disk with zeros until a write fails, then gives `room` bytes back.
    void fillLeaving(off_t room) const {
        const std::filesystem::path filler = at_ / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string zeros(4096, '\0');
        off_t written = 0;
        for (ssize_t n; (n = ::write(fd, zeros.data(), zeros.size())) > 0;) written += n;
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(::ftruncate(fd, written > room ? written - room : 0), 0);
        ::close(fd);
    }
    void makeRoom() const { std::filesystem::remove(at_ / "filler"); }

    // Read-only from now on (files open for writing keep nothing new).
    bool makeReadOnly() const {
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

}  // namespace nemora::testing
