#include "src/net/ReceiveData.h"

#include <concurrentqueue/concurrentqueue.h>

namespace zorvan {

namespace {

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

using Batch = ReceiveData::Batch;

void Flush(Batch& batch) {
    if (batch.count > 0) Pool().queue.enqueue_bulk(batch.items.data(), batch.count);
    batch.count = 0;
}

// This thread's batch, made live on first use, or null once the thread is ending.
Batch* Live(Batch& batch) {
    // Puts the batch back into the pool when its thread ends. The batch itself has no
    // destructor, so this separate object is made once per thread.
    struct FlushAtThreadEnd {
        Batch& batch;
        ~FlushAtThreadEnd() {
            Flush(batch);
            // Records returned by later thread-exit destructors go straight to the shared queue.
            batch.state = Batch::State::Ended;
        }
    };
    if (batch.state == Batch::State::Ended) return nullptr;
    if (batch.state == Batch::State::Unused) {
        thread_local FlushAtThreadEnd flush{batch};
        (void)flush;
        batch.state = Batch::State::Live;
    }
    return &batch;
}

}  // namespace

constinit thread_local Batch ReceiveData::threadBatch;

ReceiveData::Source::Source() : local(Live(threadBatch)) {}

ReceiveData* ReceiveData::Source::Refill() {
    if (local == nullptr) {
        ReceiveData* record = nullptr;
        return Pool().queue.try_dequeue(record) ? record : new ReceiveData();
    }
    local->count = Pool().queue.try_dequeue_bulk(local->items.data(), Batch::Size);
    if (local->count > 0) return local->items[--local->count];
    return new ReceiveData();
}

ReceiveData* ReceiveData::GetOne() { return Source().Take(); }

void ReceiveData::ReturnSlow() {
    if (data.capacity() > RetainedCapacity) Bytes().swap(data);
    else data.clear();
    MsgId = 0;
    ConnectionVersion = 0;
    Batch* batch = Live(threadBatch);
    if (batch == nullptr) {
        Pool().queue.enqueue(this);
        return;
    }
    if (batch->count == Batch::Size) Flush(*batch);
    batch->items[batch->count++] = this;
}

}  // namespace zorvan
