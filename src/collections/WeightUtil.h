#pragma once
// A bag of values with integer weights; draws one with probability weight / total, leaving it
// in the bag (GetOne) or taking it out (Pop). Negative weights are refused. A bag of only
// weight-0 entries can pop nothing: CanPop() stays true while Pop() returns the default value,
// so drain with a check of TotalWeight(), not with CanPop() alone.
#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorvan {

namespace detail {
// Index of the first entry whose running sum exceeds a uniform draw in [0, cumulative.back()),
// taken from the engine's random source. cumulative must be non-empty, ascending, positive at the end.
int PickWeighted(std::span<const int64_t> cumulative);
}  // namespace detail

template <typename T>
class WeightUtil {
public:
    struct Val {
        T val;
        int32_t weight;
    };

    void SetVal(T t, int w) {
        if (w < 0) throw std::invalid_argument("WeightUtil::SetVal: negative weight " + std::to_string(w));
        valList.push_back({std::move(t), w});
        sorted = false;
        totalWeight += w;
    }

    // By weight, ascending; insertion order among equal weights.
    void Sort() {
        std::stable_sort(valList.begin(), valList.end(), [](const Val& a, const Val& b) { return a.weight < b.weight; });
        sorted = true;
        sumsValid = false;
    }

    T GetOne() {
        int i = Draw();
        return i < 0 ? T{} : valList[static_cast<size_t>(i)].val;
    }

    bool CanPop() const { return !valList.empty(); }

    T Pop() {
        int i = Draw();
        if (i < 0) return T{};
        auto at = valList.begin() + i;
        T value = std::move(at->val);
        totalWeight -= at->weight;
        valList.erase(at);
        sumsValid = false;
        return value;
    }

    int64_t TotalWeight() const { return totalWeight; }
    const std::vector<Val>& Values() const { return valList; }

private:
    int Draw() {
        if (totalWeight == 0) return -1;
        if (!sorted) Sort();
        if (!sumsValid) {
            runningSums.resize(valList.size());
            int64_t sum = 0;
            for (size_t i = 0; i < valList.size(); ++i) runningSums[i] = sum += valList[i].weight;
            sumsValid = true;
        }
        return detail::PickWeighted(runningSums);
    }

    std::vector<Val> valList;
    int64_t totalWeight = 0;
    bool sorted = false;
    // Running sums of the sorted list turn the walk into a binary search; rebuilt after a change.
    std::vector<int64_t> runningSums;
    bool sumsValid = false;
};

}  // namespace zorvan
