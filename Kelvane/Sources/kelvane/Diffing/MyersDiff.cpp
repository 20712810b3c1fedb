/*
 * Finds which symbols of two sequences to remove and insert by repeatedly splitting the problem.
 * Ranges wait on an explicit stack. Each popped range loses its common prefix and suffix, then is
 * either marked whole or cut in two at a point where a forward and a backward search meet. Symbols
 * that are never marked are the common ones. One step budget is shared by all ranges of a
 * comparison, so once it runs out, the ranges still waiting are trimmed and marked without
 * searching.
 */
#include <kelvane/Diffing/MyersDiff.h>

#include <algorithm>

namespace kelvane {

namespace {

// Half-open bounds, a0 to a1 in the old sequence and b0 to b1 in the new one, as absolute
// positions rather than offsets into a parent range.
struct Range {
    std::size_t a0, a1, b0, b1;
};

// Holds spans and references only, so the sequences, result and workspace must outlive it.
class Search {
public:
    Search(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::size_t budget,
           MyersDiff::Result& result, MyersDiff::Workspace& workspace)
        : a_(a), b_(b), budget_(budget), initialBudget_(budget), forward_(workspace.forward),
          backward_(workspace.backward), pending_(workspace.pending), result_(result) {
        // A reused result may hold flags from an earlier comparison, so both arrays are resized
        // and cleared; later code only ever sets flags to 1.
        result_.removed.assign(a.size(), 0);
        result_.inserted.assign(b.size(), 0);
    }

    void run() {
        // An explicit stack: the split depth can grow with the input.
        pending_.clear();
        push({0, a_.size(), 0, b_.size()});
        while (!pending_.empty()) {
            Range r = pop();
            while (r.a0 < r.a1 && r.b0 < r.b1 && a_[r.a0] == b_[r.b0]) ++r.a0, ++r.b0;
            while (r.a0 < r.a1 && r.b0 < r.b1 && a_[r.a1 - 1] == b_[r.b1 - 1]) --r.a1, --r.b1;
            if (r.a0 == r.a1 || r.b0 == r.b1 || exhausted_) {
                markAll(r);
                continue;
            }
            std::size_t x = 0, y = 0;
            if (!bisect(r, x, y)) {
                markAll(r);
                continue;
            }
            // The left part is pushed last and so popped first. When the budget runs out, the
            // start of the sequences has been resolved before the end.
            push({x, r.a1, y, r.b1});
            push({r.a0, x, r.b0, y});
        }
        result_.exact = !exhausted_;
        result_.work = initialBudget_ - budget_;
    }

private:
    void push(const Range& r) { pending_.insert(pending_.end(), {r.a0, r.a1, r.b0, r.b1}); }
    Range pop() {
        // The four numbers come back in the order push wrote them. They are copied before the
        // resize, and the stack must not be empty.
        const std::size_t* top = pending_.data() + pending_.size() - 4;
        const Range r{top[0], top[1], top[2], top[3]};
        pending_.resize(pending_.size() - 4);
        return r;
    }

    void markAll(const Range& r) {
        std::fill(result_.removed.begin() + static_cast<std::ptrdiff_t>(r.a0),
                  result_.removed.begin() + static_cast<std::ptrdiff_t>(r.a1), 1);
        std::fill(result_.inserted.begin() + static_cast<std::ptrdiff_t>(r.b0),
                  result_.inserted.begin() + static_cast<std::ptrdiff_t>(r.b1), 1);
    }

    bool spend(std::size_t steps) {
        // An unaffordable charge zeroes the budget, so the reported work then equals the whole
        // budget.
        if (steps > budget_) {
            budget_ = 0;
            exhausted_ = true;
            return false;
        }
        budget_ -= steps;
        return true;
    }

    // Finds a point (x, y) on a shortest path through the range that splits it
    // into two smaller problems: the end of the forward half of the middle
    // snake. Both ends of the range differ, so the path has at least two edits
    // and the point is never a corner.
    bool bisect(const Range& r, std::size_t& splitX, std::size_t& splitY) {
        const auto* a = a_.data() + r.a0;
        const auto* b = b_.data() + r.b0;
        const long n = static_cast<long>(r.a1 - r.a0);
        const long m = static_cast<long>(r.b1 - r.b0);
        const long maxD = (n + m + 1) / 2;
        const long offset = maxD + 1;
        // Diagonals k = x - y run from -(maxD - 1) to maxD - 1, and their neighbours k - 1 and k +
        // 1 are read too. With the offset added, these indexes stay within 1 to 2 * maxD + 1.
        const std::size_t length = static_cast<std::size_t>(2 * maxD + 3);
        // -1 means a diagonal has not been reached yet.
        forward_.assign(length, -1);
        backward_.assign(length, -1);
        // Seeds round 0, where k = 0 takes its x from diagonal 1 and so starts at 0.
        forward_[static_cast<std::size_t>(offset + 1)] = 0;
        backward_[static_cast<std::size_t>(offset + 1)] = 0;
        const long delta = n - m;
        // The edit count has the parity of n - m, so an odd delta makes the paths meet in the
        // forward pass and an even one in the backward pass. A negative odd delta gives -1, hence
        // the test against 0.
        const bool front = (delta % 2) != 0;
        long k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        auto at = [](std::vector<long>& v, long index) -> long& { return v[static_cast<std::size_t>(index)]; };

        for (long d = 0; d < maxD; ++d) {
            // Round d visits at most d + 1 diagonals in each direction.
            if (!spend(static_cast<std::size_t>(2 * d + 2))) return false;
            for (long k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                long k1Offset = offset + k1;
                // Continues from the neighbour that got further: from k + 1 by inserting (x
                // stays), or from k - 1 by removing (x grows by one).
                long x1 = (k1 == -d || (k1 != d && at(forward_, k1Offset - 1) < at(forward_, k1Offset + 1)))
                              ? at(forward_, k1Offset + 1)
                              : at(forward_, k1Offset - 1) + 1;
                long y1 = x1 - k1;
                long start = x1;
                while (x1 < n && y1 < m && a[x1] == b[y1]) ++x1, ++y1;
                if (!spend(static_cast<std::size_t>(x1 - start))) return false;
                at(forward_, k1Offset) = x1;
                // Past an edge, the outer diagonals are dropped from later rounds.
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    long k2Offset = offset + delta - k1;
                    // The mirrored diagonal can lie outside the array: n = 1 and m = 10 give
                    // offset 7 and delta -9, so k1 = 0 maps to -2.
                    if (k2Offset >= 0 && k2Offset < static_cast<long>(length) && at(backward_, k2Offset) != -1) {
                        long x2 = n - at(backward_, k2Offset);
                        if (x1 >= x2) return split(r, x1, y1, splitX, splitY);
                    }
                }
            }
            // The same search from the far corner, with x2 and y2 counting symbols back from the
            // ends.
            for (long k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                long k2Offset = offset + k2;
                long x2 = (k2 == -d || (k2 != d && at(backward_, k2Offset - 1) < at(backward_, k2Offset + 1)))
                              ? at(backward_, k2Offset + 1)
                              : at(backward_, k2Offset - 1) + 1;
                long y2 = x2 - k2;
                long start = x2;
                while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) ++x2, ++y2;
                if (!spend(static_cast<std::size_t>(x2 - start))) return false;
                at(backward_, k2Offset) = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    long k1Offset = offset + delta - k2;
                    if (k1Offset >= 0 && k1Offset < static_cast<long>(length) && at(forward_, k1Offset) != -1) {
                        long x1 = at(forward_, k1Offset);
                        long y1 = offset + x1 - k1Offset;
                        // For a = {1, 2} and b = {2, 3}, round 1 has forward x1 = 2 on diagonal 1
                        // and backward x2 = 1 on diagonal -1. As 2 >= 2 - 1, the split is (2, 1),
                        // leaving {1, 2} against {2} and nothing against {3}.
                        if (x1 >= n - x2) return split(r, x1, y1, splitX, splitY);
                    }
                }
            }
        }
        // No meeting point: for one symbol against a different one, maxD is 1 and the only round
        // finds no overlap, so the caller marks both.
        return false;
    }

    static bool split(const Range& r, long x, long y, std::size_t& splitX, std::size_t& splitY) {
        const long n = static_cast<long>(r.a1 - r.a0);
        const long m = static_cast<long>(r.b1 - r.b0);
        // Guard the recursion: a corner would hand back the same problem.
        if (x < 0 || y < 0 || x > n || y > m || (x == 0 && y == 0) || (x == n && y == m)) return false;
        // Converts offsets within the range back to absolute positions.
        splitX = r.a0 + static_cast<std::size_t>(x);
        splitY = r.b0 + static_cast<std::size_t>(y);
        return true;
    }

    std::span<const std::uint32_t> a_, b_;
    std::size_t budget_;
    const std::size_t initialBudget_;
    bool exhausted_ = false;
    std::vector<long>& forward_;
    std::vector<long>& backward_;
    std::vector<std::size_t>& pending_;
    MyersDiff::Result& result_;
};

}  // namespace

MyersDiff::Result MyersDiff::compare(std::span<const std::uint32_t> oldSymbols,
                                     std::span<const std::uint32_t> newSymbols, std::size_t workBudget) {
    Result result;
    // Buffers last for this call only; repeated comparisons can use the other overload to keep
    // them.
    Workspace workspace;
    compare(oldSymbols, newSymbols, workBudget, result, workspace);
    return result;
}

void MyersDiff::compare(std::span<const std::uint32_t> oldSymbols, std::span<const std::uint32_t> newSymbols,
                        std::size_t workBudget, Result& result, Workspace& workspace) {
    Search(oldSymbols, newSymbols, workBudget, result, workspace).run();
}

}  // namespace kelvane
