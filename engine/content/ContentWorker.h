#pragma once
// Background threads for bundle work that would stall a frame: opening and verifying bundle
// files, checking downloads before they enter the cache. There are at least as many threads
// as the loaders run downloads at once, so checking one bundle never holds up the next.
// Jobs start in the order they were posted and may run side by side.
#include <functional>

namespace zorvan::engine::detail::ContentWorker {

void Post(std::function<void()> job);

}  // namespace zorvan::engine::detail::ContentWorker
