#pragma once

#include <kelvane/Extensions/CancellationToken.h>
#include <kelvane/GitIndexReader/GitIndexSnapshot.h>

#include <filesystem>

namespace kelvane {

class GitIndexReaderProtocol {
public:
    virtual ~GitIndexReaderProtocol() = default;

    // The index as git lists it. `indexURL` names the index the caller means
    // (it keys the cache); git always lists the runner's repository.
    virtual GitIndexSnapshot readIndex(const std::filesystem::path& indexURL, const CancellationToken& token) = 0;

    GitIndexSnapshot readIndex(const std::filesystem::path& indexURL) {
        return readIndex(indexURL, CancellationToken::none());
    }
};

}  // namespace kelvane
