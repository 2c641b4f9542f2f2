#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Slab.h"

namespace zorvan::engine {

namespace {

constexpr std::size_t Granule = 16;
// Larger blocks go to the heap as usual. Under the sanitizers every block does, so a use
// after free is still caught instead of landing in a recycled slot.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t MaxPooled = 0;
#else
constexpr std::size_t MaxPooled = 512;
#endif
// Chunks double per size class up to a cap: a large population of one class sits in a few
// long runs instead of many small blocks strewn between the heap's other allocations, which
// the per-frame walk over them pays for in cache misses.
constexpr std::size_t FirstChunkBytes = std::size_t{16} << 10, MaxChunkBytes = std::size_t{1} << 20;

struct AlignedDelete {
    void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t{64}); }
};

// Freed slots form a list threaded through themselves, so freeing never allocates.
struct FreeSlot {
    FreeSlot* next;
};

struct Pool {
    std::vector<std::unique_ptr<std::byte[], AlignedDelete>> chunks;
    FreeSlot* free = nullptr;
    std::size_t used = 0, capacity = 0;  // slots handed out of / held by the newest chunk
};

// Never freed: blocks may be returned during static destruction.
Pool* pools() {
    static Pool* p = new Pool[MaxPooled / Granule + 1];
    return p;
}

std::size_t ClassOf(std::size_t size) { return (size + Granule - 1) / Granule - 1; }

}  // namespace

void* Slab::Allocate(std::size_t size) {
    if (size > MaxPooled) return ::operator new(size);
    const std::size_t cls = ClassOf(size);
    Pool& pool = pools()[cls];
    if (pool.free) {
        FreeSlot* p = pool.free;
        pool.free = p->next;
        return p;
    }
    const std::size_t slot = (cls + 1) * Granule;
    if (pool.used == pool.capacity) {
        const std::size_t bytes = pool.chunks.empty() ? FirstChunkBytes : std::min(2 * pool.capacity * slot, MaxChunkBytes);
        // Cache-line aligned: a 64-byte block takes exactly one line.
        std::unique_ptr<std::byte[], AlignedDelete> chunk(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{64})));
        pool.chunks.push_back(std::move(chunk));
        pool.used = 0;
        pool.capacity = bytes / slot;
    }
    return pool.chunks.back().get() + slot * pool.used++;
}

void Slab::Free(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > MaxPooled) return ::operator delete(p);
    // Freed slots are reused, newest first; chunks live as long as the process.
    Pool& pool = pools()[ClassOf(size)];
    pool.free = new (p) FreeSlot{pool.free};
}

}  // namespace zorvan::engine
