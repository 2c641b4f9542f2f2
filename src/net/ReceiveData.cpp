#include "src/net/ReceiveData.h"

#include <concurrentqueue/concurrentqueue.h>

#include <array>

namespace zorvan {

namespace {

constexpr size_t RetainedCapacity = 64 * 1024;
constexpr size_t BatchSize = 32;

// Owns the records it holds, so nothing pooled outlives the process unreleased.
class RecordPool {
public:
    ~RecordPool() {
        ReceiveData* record = nullptr;
        while (queue.try_dequeue(record)) delete record;
    }
    moodycamel::ConcurrentQueue<ReceiveData*> queue;
};

RecordPool& Pool() {
    static RecordPool pool;
    return pool;
}

// Each thread moves records to and from the shared queue in batches, so the queue's cost is
// paid once per batch; a thread that returns what it took never touches the queue at all.
// The batch goes back to the pool when its thread ends.
struct LocalBatch {
    std::array<ReceiveData*, BatchSize> items{};
    size_t count = 0;
    ~LocalBatch() {
        if (count > 0) Pool().queue.enqueue_bulk(items.data(), count);
    }
};

LocalBatch& Local() {
    thread_local LocalBatch batch;
    return batch;
}

}  // namespace

ReceiveData* ReceiveData::GetOne() {
    LocalBatch& local = Local();
    if (local.count == 0) local.count = Pool().queue.try_dequeue_bulk(local.items.data(), BatchSize);
    if (local.count > 0) return local.items[--local.count];
    return new ReceiveData();
}

void ReceiveData::Return() {
    // Small arrays keep their capacity for the next message; a rare large one is released so
    // the pool does not pin megabytes per record.
    if (data.capacity() > RetainedCapacity) Bytes().swap(data);
    else data.clear();
    MsgId = 0;
    ConnectionVersion = 0;
    LocalBatch& local = Local();
    if (local.count == BatchSize) {
        Pool().queue.enqueue_bulk(local.items.data(), BatchSize);
        local.count = 0;
    }
    local.items[local.count++] = this;
}

}  // namespace zorvan
