/*
 * Lists the stashes; StashWritable then names a stash by its commit, not its position.
 */
#pragma once

#include <kelvane/Models/Stash.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class StashReadable {
public:
    virtual ~StashReadable() = default;

    virtual std::vector<Stash> getStashes() = 0;
};

}  // namespace kelvane
