#pragma once

namespace nemora {

// A half-open range of indexes (lines, rows): from `lowerBound` up to, not
// including, `upperBound`.
struct IndexRange {
    int lowerBound = 0;
    int upperBound = 0;

    int count() const { return upperBound - lowerBound; }
    bool isEmpty() const { return upperBound == lowerBound; }
    bool contains(int index) const { return index >= lowerBound && index < upperBound; }
    IndexRange shifted(int delta) const { return {lowerBound + delta, upperBound + delta}; }

    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

}  // namespace nemora
