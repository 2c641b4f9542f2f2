#pragma once
// Size-class slabs for engine objects made and dropped on the main thread (components,
// task frames): blocks made one after another sit side by side, so per-frame loops walk
// memory in order. Main thread only.
#include <cstddef>

namespace zorvan::engine::Slab {

void* Allocate(std::size_t size);
// size must be the size given to Allocate.
void Free(void* p, std::size_t size) noexcept;

}  // namespace zorvan::engine::Slab
