#pragma once

#include <base/CancellationToken.h>
#include <kelvane/GitIndexReader/GitIndexSnapshot.h>

#include <filesystem>

namespace kelvane {

class GitIndexReaderProtocol {
public:
    virtual ~GitIndexReaderProtocol() = default;

    // The index as git lists it. `indexPath` names the index the caller means
    // (it keys the cache); git always lists the runner's repository.
    virtual GitIndexSnapshot readIndex(const std::filesystem::path& indexPath, const base::CancellationToken& token) = 0;

    GitIndexSnapshot readIndex(const std::filesystem::path& indexPath) {
        return readIndex(indexPath, base::CancellationToken::none());
    }
};

}  // namespace kelvane
