#pragma once
// Subscribers of the screen-drag deltas. Subscribing and unsubscribing are safe from any
// thread (copy-on-write list); raising happens on the main thread and allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Vector.h"

namespace zorvan {

using DragScreen = std::function<void(engine::Vector2 delta)>;

class DragScreenEvent {
public:
    using Token = uint64_t;

    // Returns 0 for an empty callback (nothing subscribed).
    Token Add(DragScreen handler);
    void Remove(Token token);
    bool HasSubscribers() const;
    // Every handler subscribed when the call starts, in subscription order.
    void Invoke(engine::Vector2 delta) const;
    void Clear();

private:
    using List = std::vector<std::pair<Token, DragScreen>>;
    std::shared_ptr<const List> Snapshot() const;

    mutable std::mutex mutex;
    std::shared_ptr<const List> handlers = std::make_shared<const List>();
    Token lastToken = 0;
};

}  // namespace zorvan
