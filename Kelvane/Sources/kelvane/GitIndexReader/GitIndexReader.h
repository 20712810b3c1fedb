#pragma once

#include <kelvane/GitCommand/GitCommandable.h>
#include <kelvane/GitIndexReader/GitIndexReaderProtocol.h>

#include <memory>
#include <string_view>
#include <vector>

namespace kelvane {

// Lists the index through git ("ls-files -z --stage") instead of reading the
// index file. A listing that exits non-zero gives an empty snapshot.
class GitIndexReader final : public GitIndexReaderProtocol {
public:
    explicit GitIndexReader(std::shared_ptr<GitCommandable> commandRunner);

    using GitIndexReaderProtocol::readIndex;
    GitIndexSnapshot readIndex(const std::filesystem::path& indexPath, const base::CancellationToken& token) override;

    // Entries in listing order; malformed records are skipped and unknown
    // modes read as regular files.
    static std::vector<IndexEntry> parseIndexFromLsFilesStage(std::string_view output);

private:
    std::shared_ptr<GitCommandable> commandRunner_;
};

}  // namespace kelvane
