/*
 * Checks that OutputBuffer returns exactly the bytes read from a pipe, across the sizes where its
 * storage changes, and is empty once they are taken.
 */
#include <kelvane/GitCommand/OutputBuffer.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace output_buffer_tests {

using namespace kelvane;

namespace {

std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    // The i / 4099 term shifts the pattern, so it does not simply repeat every 251 bytes and a
    // swapped or lost block shows.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099) % 251);
    return bytes;
}

// Everything `text` holds, written to a pipe by another thread and read back
// through the buffer as the runner reads git's output.
std::string throughPipe(const std::string& text) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // A pipe holds a limited amount, so writing a large text before reading any of it would block
    // forever.
    std::thread writer([&] {
        std::size_t written = 0;
        while (written < text.size()) {
            // write() may take only part of what is left.
            const ssize_t n = ::write(ends[1], text.data() + written, text.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    OutputBuffer buffer;
    // Zero comes once the writer has closed its end and the pipe is drained.
    while (buffer.readFrom(ends[0]) > 0) {
    }
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(buffer.size(), text.size());
    return buffer.take();
}

}  // namespace

// Sizes around the switch from the string to blocks and around block ends.
TEST(OutputBufferTest, GivesBackEveryByteInOrderWhateverTheSize) {
    constexpr std::size_t text = OutputBuffer::textLimit, block = OutputBuffer::blockBytes;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, text - 1, text, text + 1, text + block - 1, text + block,
                             text + block + 1, text + 3 * block + 4097}) {
        const std::string bytes = patterned(size);
        EXPECT_TRUE(throughPipe(bytes) == bytes) << size;
    }
}

TEST(OutputBufferTest, IsEmptyAfterTaking) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Three bytes fit in the pipe, so no writer thread is needed.
    ASSERT_EQ(::write(ends[1], "abc", 3), 3);
    ::close(ends[1]);
    OutputBuffer buffer;
    while (buffer.readFrom(ends[0]) > 0) {
    }
    ::close(ends[0]);
    EXPECT_EQ(buffer.take(), "abc");
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.take(), "");
}

}  // namespace output_buffer_tests
