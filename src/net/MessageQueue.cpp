/*
 * Drains queued records by version and message id, handing each one back to the pool however its
 * turn ends.
 */
#include "src/net/MessageQueue.h"

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace zorvan {

namespace {

struct ReturnOnExit {
    ReceiveData* record;
    ~ReturnOnExit() { record->Return(); }
};

}  // namespace

void MessageQueue::Clear() {
    ReceiveData* record = nullptr;
    while (queue.try_dequeue(record)) record->Return();
}

void DispatchMessages(MessageQueue& queue, int version, const DispatchTarget& target) {
    ReceiveData* record = nullptr;
    while (queue.TryPop(record)) {
        // Made before the first continue, so skipped records and throwing handlers both reach
        // Return.
        ReturnOnExit back{record};
        if (record->ConnectionVersion != version) continue;
        // Runs for heartbeats and unregistered ids as well, but not for records of another
        // version.
        if (const auto before = target.beforeEach; before && *before) (*before)();
        if (record->MsgId == NetFrame::heartBeatId) {
            target.heartBeatNoReply.store(0);
            continue;
        }
        const auto it = target.handlers.find(record->MsgId);
        if (it == target.handlers.end()) {
            if (target.unregistered) {
                target.unregistered(record->MsgId, record->data);
                continue;
            }
            engine::Log::Warning(fmt::format("消息id ->{0} 没有注册", record->MsgId));
            continue;
        }
        // The iterator is not used after this, because a handler that registers another id may
        // rehash the map.
        const std::shared_ptr<const MessageHandler> handler = it->second;
        if (*handler) (*handler)(record->data);
    }
}

}  // namespace zorvan
