#pragma once
// The progress record a loading queue passes with every finished item; one per run, reused.
#include <cstdint>

namespace zorvan {

struct LoadingItem {
    // Sequential runs: queue position of the finished item. Concurrent runs: items reported
    // before this one.
    int Index = 0;
    int Length = 0;         // items queued when the run started
    int64_t Rate = 0;       // weight of the item just finished
    int64_t TotalRate = 0;  // weights queued when the run started
};

}  // namespace zorvan
