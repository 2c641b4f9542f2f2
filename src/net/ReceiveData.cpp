#include "src/net/ReceiveData.h"

#include <concurrentqueue/concurrentqueue.h>

namespace zorvan {

namespace {

constexpr size_t RetainedCapacity = 64 * 1024;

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

}  // namespace

ReceiveData* ReceiveData::GetOne() {
    ReceiveData* record = nullptr;
    if (Pool().queue.try_dequeue(record)) return record;
    return new ReceiveData();
}

void ReceiveData::Return() {
    // Small arrays keep their capacity for the next message; a rare large one is released so
    // the pool does not pin megabytes per record.
    if (data.capacity() > RetainedCapacity) Bytes().swap(data);
    else data.clear();
    MsgId = 0;
    ConnectionVersion = 0;
    Pool().queue.enqueue(this);
}

size_t ReceiveData::PooledCount() { return Pool().queue.size_approx(); }

}  // namespace zorvan
