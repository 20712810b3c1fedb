/*
 * Reduces alternating timing runs to the median of their pairwise ratios.
 */
#include "Support/PairedRatio.h"

#include <algorithm>

namespace kelvane::bench {

namespace {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

double pairedRatio(const std::vector<std::pair<double, double>>& runs) {
    std::vector<double> ratios;
    // Runs (2,1), (4,2), (9,9) give 6/3 = 2; an unpaired last run is ignored, and fewer than two
    // runs yield 0.
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
        ratios.push_back((runs[i].first + runs[i + 1].first) / (runs[i].second + runs[i + 1].second));
    }
    return median(ratios);
}

}  // namespace kelvane::bench
