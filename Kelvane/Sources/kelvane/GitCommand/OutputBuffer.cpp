/*
 * Fills a string first and then whole blocks. Once a block exists the string is never extended
 * again, so the text is the string followed by the blocks in order, until take() joins them and
 * resets all three members.
 */
#include <kelvane/GitCommand/OutputBuffer.h>

#include <kelvane/Extensions/HugePages.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace kelvane {

ssize_t OutputBuffer::readFrom(int fd) {
    if (blocks_.empty() && text_.size() < textLimit) {
        const std::size_t used = text_.size();
        if (text_.capacity() - used < readChunk) text_.reserve(std::max(2 * text_.capacity(), used + readChunk));
        text_.resize(used + readChunk);
        const ssize_t count = ::read(fd, text_.data() + used, readChunk);
        // A failed read counts as zero bytes, so the string returns to its former length.
        text_.resize(used + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        return count;
    }
    // A full last block is replaced first, so read() is not asked for zero bytes, whose result of
    // 0 would look like end of file.
    if (blocks_.empty() || lastBlockUsed_ == blockBytes) {
        blocks_.emplace_back(blockBytes);
        lastBlockUsed_ = 0;
    }
    const ssize_t count = ::read(fd, blocks_.back().data() + lastBlockUsed_, blockBytes - lastBlockUsed_);
    if (count > 0) lastBlockUsed_ += static_cast<std::size_t>(count);
    return count;
}

std::size_t OutputBuffer::size() const noexcept {
    if (blocks_.empty()) return text_.size();
    return text_.size() + (blocks_.size() - 1) * blockBytes + lastBlockUsed_;
}

std::string OutputBuffer::take() {
    if (blocks_.empty()) return std::exchange(text_, {});
    std::string whole;
    const std::size_t total = size();
    whole.reserve(total);
    adviseHugePages(whole.data(), total);
    whole.append(text_);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // Only the last block can be partly filled.
        whole.append(blocks_[i].data(), i + 1 == blocks_.size() ? lastBlockUsed_ : blockBytes);
    }
    text_ = {};
    blocks_.clear();
    lastBlockUsed_ = 0;
    return whole;
}

}  // namespace kelvane
