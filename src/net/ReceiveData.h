#pragma once
// A decoded message on its way to the main thread. Records come from one process-wide pool
// shared by every connection; their byte arrays keep their capacity, so a warm connection
// decodes without allocating.
#include <array>
#include <cstddef>
#include <cstdint>

#include "src/net/FrameFormat.h"

namespace zorvan {

struct ReceiveData {
    Bytes data;
    int32_t MsgId = 0;
    int32_t ConnectionVersion = 0;

    // A pooled record, or a new one when the pool is empty. Any thread.
    static ReceiveData* GetOne();
    // Clears the fields and puts the record back. Any thread.
    void Return();

    // A thread's share of the pool, moved to and from the shared queue in batches, so the
    // queue's cost is paid once per batch.
    struct Batch {
        enum class State : uint8_t { Unused, Live, Ended };
        static constexpr size_t Size = 32;
        std::array<ReceiveData*, Size> items{};
        size_t count = 0;
        State state = State::Unused;
    };

    // GetOne for a run of records on one thread: finds the thread's batch once instead of per
    // record. Records returned meanwhile on this thread are taken again. Not for sharing.
    class Source {
    public:
        Source();
        ReceiveData* Take() {
            if (local != nullptr && local->count > 0) [[likely]] return local->items[--local->count];
            return Refill();
        }

    private:
        ReceiveData* Refill();
        Batch* local;
    };

private:
    // Larger arrays are released on return, so the pool does not pin megabytes per record.
    static constexpr size_t RetainedCapacity = 64 * 1024;

    // Constant-initialised and trivially destructible: reaching it needs no guard. The model of
    // the access is the compiler's choice per module, so a library loaded late stays safe.
    static constinit thread_local Batch threadBatch;

    // A new, full or ended batch, or a large array.
    void ReturnSlow();
};

// Inline because it runs once per message on the consuming thread.
inline void ReceiveData::Return() {
    Batch& batch = threadBatch;
    if (data.capacity() <= RetainedCapacity && batch.state == Batch::State::Live && batch.count < Batch::Size)
        [[likely]] {
        data.clear();
        MsgId = 0;
        ConnectionVersion = 0;
        batch.items[batch.count++] = this;
        return;
    }
    ReturnSlow();
}

}  // namespace zorvan
