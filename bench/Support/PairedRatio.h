#pragma once

#include <utility>
#include <vector>

namespace kelvane::bench {

// A row's ratio from its runs, each a (side, yardstick) pair of times taken
// at nearly the same moment, the two going first in turn. Two runs in a row,
// one of each order, make a pair whose summed times cancel out which side
// went first; the middle of the pairs' ratios shrugs off a pair that other
// work on the machine disturbed.
double pairedRatio(const std::vector<std::pair<double, double>>& runs);

}  // namespace kelvane::bench
