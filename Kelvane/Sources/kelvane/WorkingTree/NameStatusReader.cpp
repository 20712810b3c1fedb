#include <kelvane/WorkingTree/NameStatusReader.h>

#include <kelvane/Extensions/EndedFields.h>
#include <kelvane/Extensions/HugePages.h>
#include <kelvane/Extensions/PagePopulation.h>
#include <kelvane/WorkingTree/WorkingTreeParser.h>

#include <algorithm>
#include <utility>

namespace kelvane {

void NameStatusReader::add(std::string_view piece) {
    forEachEndedField(piece, '\0', partial_, [this](std::string_view text) { field(text); });
}

CommittedFiles NameStatusReader::finish() {
    // The last field needs no NUL after it.
    if (!partial_.empty()) field(partial_);
    CommittedFiles files(std::move(files_));
    *this = NameStatusReader();
    return files;
}

// git reads the commit's trees while this parse runs, and page faults are
// costly on a virtual machine: the listing of 100,000 files filled a 4 KB
// page at a time made git itself take half as long again. Room is made
// resident a stretch at a time, doubling up to a megabyte or so, and grows
// in huge pages.
void NameStatusReader::makeRoom() {
    constexpr std::size_t longestStretch = 16384;
    const std::size_t stretch = std::clamp<std::size_t>(files_.size(), 64, longestStretch);
    const std::size_t wanted = files_.size() + stretch;
    if (wanted > files_.capacity()) {
        reserveInHugePages(files_, wanted, wanted);
    } else {
        populatePages(files_.data() + files_.size(), stretch * sizeof(CommittedFile));
    }
    resident_ = std::min(wanted, files_.capacity());
}

void NameStatusReader::field(std::string_view text) {
    if (text.empty()) return;
    if (!status_) {
        status_.emplace(text);
        return;
    }
    const bool renameOrCopy = status_->front() == 'R' || status_->front() == 'C';
    if (renameOrCopy && !from_) {
        from_.emplace(text);
        return;
    }
    if (files_.size() == resident_) makeRoom();
    if (renameOrCopy) {
        files_.emplace_back(std::string(text), GitChangeType::renamed(std::move(*from_)));
    } else {
        files_.emplace_back(std::string(text),
                            WorkingTreeParser::mapSimpleStatusCode(*status_).value_or(GitChangeType::modified()));
    }
    status_.reset();
    from_.reset();
}

}  // namespace kelvane
