#include <kelvane/GitIndexReader/GitIndexReader.h>

#include <kelvane/Extensions/SpaceOrBelow.h>
#include <kelvane/GitIndexReader/IndexFileHeader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace kelvane {

namespace {

[[gnu::noinline]] FileMode parseOtherMode(std::string_view text) {
    std::uint32_t raw = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), raw, 8);
    if (error != std::errc{} || end != text.data() + text.size()) return FileMode::regular;
    return fileModeFromRawValue(raw).value_or(FileMode::regular);
}

inline FileMode parseMode(std::string_view text) {
    // Nearly every entry is one of these two, compared without a call.
    if (text.size() == 6) {
        const auto word = [](std::string_view bytes) {
            std::uint64_t value = 0;
            std::memcpy(&value, bytes.data(), 6);
            return value;
        };
        const std::uint64_t mode = word(text);
        if (mode == word("100644")) return FileMode::regular;
        if (mode == word("100755")) return FileMode::executable;
    }
    return parseOtherMode(text);
}

#if defined(__SSE2__)
// The spaces, tabs and NULs among 64 bytes, a bit each.
struct ListingBytes {
    std::uint64_t space = 0, tab = 0, nul = 0;
};

ListingBytes classifyListingBlock(const char* bytes) {
    ListingBytes found;
    for (int part = 0; part < 4; ++part) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const auto bits = [part](__m128i mask) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << (16 * part);
        };
        found.space |= bits(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')));
        found.tab |= bits(_mm_cmpeq_epi8(c, _mm_set1_epi8('\t')));
        found.nul |= bits(_mm_cmpeq_epi8(c, _mm_setzero_si128()));
    }
    return found;
}

// Reads the record at `start` when it has the layout git writes for a SHA-1
// repository, "<mode> <40-character id> <stage>\t<path>\0": the bytes at most
// a space among its first 64 are classed at once, and its metadata is taken
// when they are exactly the two spaces and the tab of that layout. Takes
// only records the general reading would take, with the same fields; false
// (nothing taken) for any other record.
template <typename Take>
bool scanUsualRecord(std::string_view output, std::size_t& start, Take& take) {
    constexpr unsigned idStart = 7, idLength = 40, tab = idStart + idLength + 2, pathStart = tab + 1;
    const char* const record = output.data() + start;
    const std::uint64_t low = spaceOrBelow(record);
    constexpr std::uint64_t separators =
        std::uint64_t{1} << (idStart - 1) | std::uint64_t{1} << (idStart + idLength) | std::uint64_t{1} << tab;
    if ((low & ((std::uint64_t{1} << pathStart) - 1)) != separators || record[idStart - 1] != ' ' ||
        record[idStart + idLength] != ' ' || record[tab] != '\t') {
        return false;
    }
    // A path byte at most a space among the block's last bytes may be its end.
    std::size_t end = std::string_view::npos;
    for (std::uint64_t candidates = low >> pathStart; candidates != 0; candidates &= candidates - 1) {
        const std::size_t at = pathStart + static_cast<std::size_t>(std::countr_zero(candidates));
        if (record[at] == '\0') {
            end = start + at;
            break;
        }
    }
    if (end == std::string_view::npos) {
        std::size_t at = start + 64;
        for (; at + 16 <= output.size(); at += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(output.data() + at));
            if (const int nul = _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128()))) {
                end = at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(nul)));
                break;
            }
        }
        if (end == std::string_view::npos) {
            end = output.find('\0', at);
            if (end == std::string_view::npos) end = output.size();
        }
    }
    if (end == start + pathStart) return false;
    take(start + pathStart, end - start - pathStart, start + idStart, std::size_t{idLength},
         parseMode(std::string_view(record, idStart - 1)));
    start = end + 1;
    return true;
}

// Reads the record at `start` from the spaces, tabs and NULs of its first 64
// bytes, where its metadata lies: one block instead of a search per field.
// Takes only records the general reading would take, with the same fields;
// false (nothing taken) where that reading must decide.
template <typename Take>
bool scanRecordInBlock(std::string_view output, std::size_t& start, Take& take) {
    const ListingBytes block = classifyListingBlock(output.data() + start);
    if (block.tab == 0) return false;
    const auto tab = static_cast<unsigned>(std::countr_zero(block.tab));
    const std::uint64_t before = (std::uint64_t{1} << tab) - 1;
    if (tab == 0 || (block.nul & before) != 0) return false;
    // Fields are the runs of bytes other than spaces before the tab.
    const std::uint64_t field = ~block.space & before;
    std::uint64_t firsts = field & ~(field << 1);
    std::uint64_t lasts = field & ~(field >> 1);
    // Exactly three: clearing the lowest bit thrice leaves none, twice some.
    const std::uint64_t lastTwo = firsts & (firsts - 1);
    const std::uint64_t lastOne = lastTwo & (lastTwo - 1);
    if (lastOne == 0 || (lastOne & (lastOne - 1)) != 0) return false;
    const std::uint64_t after = block.nul & ~(before | (before + 1));
    const std::size_t pathStart = start + tab + 1;
    std::size_t end = after != 0 ? start + static_cast<std::size_t>(std::countr_zero(after))
                                 : output.find('\0', start + 64);
    if (end == std::string_view::npos) end = output.size();
    if (end == pathStart) return false;
    const auto modeStart = static_cast<unsigned>(std::countr_zero(firsts));
    const auto modeLast = static_cast<unsigned>(std::countr_zero(lasts));
    firsts &= firsts - 1;
    lasts &= lasts - 1;
    const auto idStart = static_cast<unsigned>(std::countr_zero(firsts));
    const auto idLast = static_cast<unsigned>(std::countr_zero(lasts));
    take(pathStart, end - pathStart, start + idStart, std::size_t{idLast - idStart + 1},
         parseMode(output.substr(start + modeStart, modeLast - modeStart + 1)));
    start = end + 1;
    return true;
}
#endif

// Calls `take(pathOffset, pathLength, idOffset, idLength, mode)` for each
// well-formed "<mode> <id> <stage>\t<path>" record of a "-z" listing, in order.
template <typename Take>
void scanListing(std::string_view output, Take take) {
    std::size_t start = 0;
    while (start < output.size()) {
#if defined(__SSE2__)
        if (output.size() - start >= 64 &&
            (scanUsualRecord(output, start, take) || scanRecordInBlock(output, start, take))) {
            continue;
        }
#endif
        std::size_t end = output.find('\0', start);
        if (end == std::string_view::npos) end = output.size();
        const std::size_t recordStart = start;
        std::string_view record = output.substr(start, end - start);
        start = end + 1;

        // Only the first tab separates: with -z git prints paths verbatim, tabs included.
        std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos || tab == 0 || tab + 1 == record.size()) continue;
        std::string_view metadata = record.substr(0, tab);

        std::size_t fieldStart[3] = {0, 0, 0};
        std::size_t fieldLength[3] = {0, 0, 0};
        std::size_t count = 0;
        std::size_t position = 0;
        while (position < metadata.size()) {
            std::size_t space = metadata.find(' ', position);
            if (space == std::string_view::npos) space = metadata.size();
            if (space > position) {
                if (count == 3) {
                    ++count;
                    break;
                }
                fieldStart[count] = position;
                fieldLength[count++] = space - position;
            }
            position = space + 1;
        }
        if (count != 3) continue;
        take(recordStart + tab + 1, record.size() - tab - 1, recordStart + fieldStart[1], fieldLength[1],
             parseMode(metadata.substr(fieldStart[0], fieldLength[0])));
    }
}

// The listing as git writes it, read into the table's own text; each
// record is added once its NUL has come. Paths keep their bytes: a name
// that is not UTF-8 is looked up as git has it.
class ListingRoom final : public OutputRoom {
public:
    IndexEntryTable table;
    std::unordered_set<std::string> conflicted;

    // Text room from the index file's size, reserved when copying starts:
    // git's listing comes close to it.
    std::size_t textHint = 0;
    // Records from the file's header, reserved (and made resident) once git
    // writes: before it starts, the pages would hold up its start.
    std::size_t recordHint = 0;

    std::span<char> room(std::size_t wanted) override {
        reserveRecords();
        if (textHint > 0) table.reserveText(std::exchange(textHint, 0));
        return table.textRoom(wanted);
    }

    void filled(std::size_t count) override {
        table.textFilled(count);
        readAdded(count);
    }

    // The listing stays where git wrote it: no copy, and no fresh pages to
    // hold one.
    bool keepsInPlace() const override { return true; }
    bool keep(std::string_view bytes, const std::shared_ptr<const FileMapping>& mapping) override {
        reserveRecords();
        if (!table.keepText(bytes, mapping)) return false;
        readAdded(bytes.size());
        return true;
    }

    // Reads a last record that has no NUL after it.
    void finish() { read(table.text().size()); }

private:
    void reserveRecords() {
        if (recordHint > 0) table.reserve(std::exchange(recordHint, 0));
    }

    // Adds the records the last `count` bytes of the text complete.
    void readAdded(std::size_t count) {
        const std::string_view text = table.text();
        if (const void* lastNul = ::memrchr(text.data() + text.size() - count, '\0', count)) {
            read(static_cast<std::size_t>(static_cast<const char*>(lastNul) - text.data()) + 1);
        }
    }

    // Adds the records up to `end`.
    void read(std::size_t end) {
        if (end <= read_) return;
        const std::string_view listing = table.text();
        const std::size_t base = read_;
        scanListing(listing.substr(base, end - base), [&](std::size_t pathOffset, std::size_t pathLength,
                                                          std::size_t idOffset, std::size_t idLength, FileMode mode) {
            if (!table.add(base + pathOffset, pathLength, base + idOffset, idLength, mode)) {
                conflicted.emplace(listing.substr(base + pathOffset, pathLength));
            }
        });
        read_ = end;
    }

    std::size_t read_ = 0;
};

}  // namespace

GitIndexReader::GitIndexReader(std::shared_ptr<GitCommandable> commandRunner)
    : commandRunner_(std::move(commandRunner)) {}

GitIndexSnapshot GitIndexReader::readIndex(const std::filesystem::path& indexFile, const base::CancellationToken& token) {
    // The snapshot keeps git's listing itself, read straight into its text,
    // and points into it; records are added while git still writes the rest.
    ListingRoom listing;
    // Sized once from the file: growing as records come copies and faults
    // the same megabytes again. The header is a hint only (the file may
    // change before git reads it); a torn or hostile one must not reserve
    // gigabytes.
    constexpr std::uint32_t plausibleEntries = 50'000'000;
    constexpr std::size_t plausibleBytes = std::size_t{4} << 30;
    // The fixed part of an entry, in every version: no file holds more
    // entries than its size allows. The room reserved is made resident at
    // once, so a count the file cannot hold must not size it.
    constexpr std::size_t entryBytes = 62;
    if (const auto header = IndexFileHeader::read(indexFile);
        header && header->entryCount <= plausibleEntries && header->fileBytes <= plausibleBytes) {
        listing.recordHint = std::min<std::size_t>(header->entryCount, header->fileBytes / entryBytes);
        listing.textHint = header->fileBytes;
    }
    CommandResult result = commandRunner_->runFillingOutput(GitCommand::LsFilesStaged{}, token, listing);
    if (result.exitCode != 0) return {};
    listing.finish();
    return GitIndexSnapshot(std::move(listing.table), std::move(listing.conflicted));
}

std::vector<IndexEntry> GitIndexReader::parseIndexFromLsFilesStage(std::string_view output) {
    std::vector<IndexEntry> entries;
    scanListing(output, [&](std::size_t pathOffset, std::size_t pathLength, std::size_t idOffset,
                            std::size_t idLength, FileMode mode) {
        IndexEntry entry;
        entry.path = std::string(output.substr(pathOffset, pathLength));
        entry.sha1 = std::string(output.substr(idOffset, idLength));
        entry.fileMode = mode;
        entries.push_back(std::move(entry));
    });
    return entries;
}

}  // namespace kelvane
