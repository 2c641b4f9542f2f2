#pragma once
// One background thread for bundle work that would stall a frame: opening and verifying
// bundle files, checking downloads before they enter the cache. Jobs run in order.
#include <functional>

namespace zorvan::engine::detail::ContentWorker {

void Post(std::function<void()> job);

}  // namespace zorvan::engine::detail::ContentWorker
