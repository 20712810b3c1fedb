/*
 * Lets a caller record a commit through an abstract interface that GitRepositoryProtocol inherits.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class CommitWritable {
public:
    virtual ~CommitWritable() = default;

    virtual void commit(const std::string& message) = 0;
};

}  // namespace kelvane
