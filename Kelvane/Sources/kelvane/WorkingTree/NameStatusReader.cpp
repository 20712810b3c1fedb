#include <kelvane/WorkingTree/NameStatusReader.h>

#include <kelvane/Extensions/EndedFields.h>
#include <kelvane/WorkingTree/WorkingTreeParser.h>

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
