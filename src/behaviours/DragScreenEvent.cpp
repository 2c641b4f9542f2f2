/*
 * Keeps the handlers in an immutable list behind a mutex: changes build a new list and swap it in,
 * while readers hold the old one.
 */
#include "src/behaviours/DragScreenEvent.h"

namespace zorvan {

DragScreenEvent::Token DragScreenEvent::Add(DragScreen handler) {
    if (!handler) return 0;
    std::lock_guard lock(mutex);
    auto next = std::make_shared<List>(*handlers);
    // Tokens start at 1, which leaves 0 free to mean nothing was subscribed.
    next->emplace_back(++lastToken, std::move(handler));
    handlers = std::move(next);
    return lastToken;
}

void DragScreenEvent::Remove(Token token) {
    std::lock_guard lock(mutex);
    auto next = std::make_shared<List>(*handlers);
    std::erase_if(*next, [&](const auto& h) { return h.first == token; });
    handlers = std::move(next);
}

void DragScreenEvent::Clear() {
    std::lock_guard lock(mutex);
    handlers = std::make_shared<const List>();
}

std::shared_ptr<const DragScreenEvent::List> DragScreenEvent::Snapshot() const {
    std::lock_guard lock(mutex);
    return handlers;
}

bool DragScreenEvent::HasSubscribers() const { return !Snapshot()->empty(); }

void DragScreenEvent::Invoke(engine::Vector2 delta) const {
    // Handlers run without the lock, so one may add or remove handlers; one removed meanwhile
    // still gets this call.
    auto list = Snapshot();
    for (const auto& h : *list) h.second(delta);
}

}  // namespace zorvan
