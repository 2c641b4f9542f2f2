/*
 * Works out successive retry waits: 1, 2, 4, 8, 16, then 30 s, as 32 is capped.
 */
#include "tools/boot/RetryBackoff.h"

#include <algorithm>

namespace zorvan::tools {

double RetryBackoff::Next(bool progress) {
    current = progress || current == 0 ? FirstSeconds : std::min(MaxSeconds, current * 2);
    return current;
}

}  // namespace zorvan::tools
