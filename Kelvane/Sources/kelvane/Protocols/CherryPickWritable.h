/*
 * Abstract interface for cherry-picking one commit, named by its hash.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class CherryPickWritable {
public:
    virtual ~CherryPickWritable() = default;

    virtual void cherryPick(const std::string& commitHash) = 0;
};

}  // namespace kelvane
