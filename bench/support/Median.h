#pragma once
// The middle of a set of timings: one disturbed run on a shared machine does not move it.
#include <algorithm>
#include <vector>

namespace zorvan::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace zorvan::bench
