/*
 * Distinguishes local branches, remote branches, stashes and tags as kinds of ref.
 */
#pragma once

namespace kelvane {

enum class RefType { localBranch, remoteBranch, stash, tag };

}  // namespace kelvane
