#pragma once
// Decoded messages on their way from socket threads to the main thread, and their dispatch
// there by message id. Shared by the TCP and KCP clients.
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>

#include <concurrentqueue/concurrentqueue.h>

#include "src/net/ReceiveData.h"

namespace zorvan {

using MessageHandler = std::function<void(const Bytes&)>;
// Sees messages whose id has no handler (tools that print whatever arrives).
using UnregisteredHandler = std::function<void(int msgId, const Bytes&)>;
// Shared pointers, so a handler that replaces itself while it runs stays alive to the end.
using MessageHandlers = std::unordered_map<int, std::shared_ptr<const MessageHandler>>;

class MessageQueue {
public:
    MessageQueue() = default;
    ~MessageQueue() { Clear(); }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Any thread.
    void Push(ReceiveData* record) { queue.enqueue(record); }
    bool TryPop(ReceiveData*& record) { return queue.try_dequeue(record); }
    // Returns every waiting record to the pool undelivered.
    void Clear();

private:
    moodycamel::ConcurrentQueue<ReceiveData*> queue;
};

struct DispatchTarget {
    const MessageHandlers& handlers;
    std::shared_ptr<const std::function<void()>> beforeEach;  // may be null
    std::atomic<int>& heartBeatNoReply;
    const UnregisteredHandler& unregistered;  // may be empty
};

// Main thread: delivers every waiting record of `version` in arrival order and drops older
// ones unseen. Heartbeats reset the no-reply counter; an id without a handler goes to the
// unregistered handler, or is a warning without one.
// Records go back to the pool in every case; a handler's exception ends this call and the
// rest wait for the next.
void DispatchMessages(MessageQueue& queue, int version, const DispatchTarget& target);

}  // namespace zorvan
