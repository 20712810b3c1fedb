#include <kelvane/RefReader/HeadLookup.h>

#include <base/FileDescriptor.h>
#include <base/WholeFile.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace kelvane {

namespace {

namespace fs = std::filesystem;

enum class Read { ok, missing, failed };

// One read of the size the file has: packed-refs runs to megabytes, and
// this is read before every staged diff.
Read readFile(const fs::path& file, std::string& contents) {
    contents.clear();
    try {
        auto read = base::WholeFile::read(file, base::WholeFile::Link::follow);
        if (!read) return Read::missing;
        contents = std::move(read->bytes);
        return Read::ok;
    } catch (const fs::filesystem_error&) {
        return Read::failed;  // a folder among them
    }
}

bool isObjectId(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string_view firstLine(std::string_view text) {
    const auto end = text.find('\n');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// packed-refs, mapped rather than copied: it runs to megabytes, and a staged
// diff's state looks HEAD up each time.
class PackedRefs {
public:
    // None when the file exists but cannot be read; empty when it is missing.
    static std::optional<PackedRefs> open(const fs::path& file) {
        PackedRefs packed;
        const base::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd) {
            if (errno == ENOENT || errno == ENOTDIR) return packed;
            return std::nullopt;
        }
        struct stat info {};
        bool read = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
        if (read && info.st_size > 0) {
            void* mapped =
                ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
            read = mapped != MAP_FAILED;
            if (read) packed.text_ = {static_cast<const char*>(mapped), static_cast<std::size_t>(info.st_size)};
        }
        if (!read) return std::nullopt;
        return packed;
    }
    PackedRefs(PackedRefs&& other) noexcept : text_(std::exchange(other.text_, {})) {}
    PackedRefs& operator=(PackedRefs&&) = delete;
    ~PackedRefs() {
        if (!text_.empty()) ::munmap(const_cast<char*>(text_.data()), text_.size());
    }

    // The id of the first line "<id> <ref>"; a line whose first space is
    // elsewhere, or whose id is not one, does not count.
    std::optional<std::string> idOf(const std::string& ref) const {
        const std::string needle = " " + ref;
        for (std::size_t space = text_.find(needle); space != std::string_view::npos;
             space = text_.find(needle, space + 1)) {
            const std::size_t end = space + needle.size();
            if (end != text_.size() && text_[end] != '\n') continue;
            const std::size_t lineBreak = text_.rfind('\n', space);
            const std::size_t start = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
            const std::string_view id = text_.substr(start, space - start);
            if (isObjectId(id)) return std::string(id);
        }
        return std::nullopt;
    }

private:
    PackedRefs() = default;
    std::string_view text_;
};

}  // namespace

std::optional<std::string> HeadLookup::resolvedHead(const fs::path& gitDirectory) {
    std::error_code error;
    if (fs::exists(gitDirectory / "commondir", error) || error) return std::nullopt;
    if (fs::exists(gitDirectory / "reftable", error) || error) return std::nullopt;
    std::string head;
    if (readFile(gitDirectory / "HEAD", head) != Read::ok) return std::nullopt;
    std::string_view line = firstLine(head);
    if (isObjectId(line)) return std::string(line);
    if (!line.starts_with("ref: refs/")) return std::nullopt;
    const std::string ref(line.substr(5));
    if (ref.find("..") != std::string::npos) return std::nullopt;

    std::string loose;
    switch (readFile(gitDirectory / ref, loose)) {
        case Read::ok: {
            std::string_view id = firstLine(loose);
            if (isObjectId(id)) return std::string(id);
            return std::nullopt;  // another symbolic ref, or damaged
        }
        case Read::failed: return std::nullopt;
        case Read::missing: break;
    }
    const std::optional<PackedRefs> packed = PackedRefs::open(gitDirectory / "packed-refs");
    if (!packed) return std::nullopt;
    if (auto id = packed->idOf(ref)) return id;
    return "unborn " + ref;
}

}  // namespace kelvane
