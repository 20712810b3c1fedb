/*
 * Abstract read access to refs, from the local repository or a named remote; GitRepositoryProtocol
 * takes it in as one base.
 */
#pragma once

#include "RefReader/RefsByCommit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvane {

class RefReadable {
public:
    virtual ~RefReadable() = default;

    virtual RefsByCommit getRefs() = 0;
    virtual std::unordered_set<std::string> getRemoteTagNames(const std::string& remote) = 0;
};

}  // namespace kelvane
