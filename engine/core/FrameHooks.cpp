#include "engine/core/FrameHooks.h"

#include "engine/core/Event.h"

namespace zorvan::engine::FrameHooks {

namespace {
constexpr int PhaseCount = static_cast<int>(Phase::Shutdown) + 1;
Event<>& Hooks(Phase phase) {
    static Event<> events[PhaseCount];
    return events[static_cast<int>(phase)];
}
}  // namespace

// The phase sits in the top bits so Remove finds the right list.
Token Add(Phase phase, std::function<void()> hook) {
    Token inner = Hooks(phase).Add(std::move(hook));
    return inner == 0 ? 0 : (static_cast<Token>(phase) << 56) | inner;
}

void Remove(Token token) {
    if (token == 0) return;
    Hooks(static_cast<Phase>(token >> 56)).Remove(token & ((Token{1} << 56) - 1));
}

void Run(Phase phase) { Hooks(phase).Invoke(); }

void Reset() {
    for (int i = 0; i < PhaseCount; ++i) Hooks(static_cast<Phase>(i)).Clear();
}

}  // namespace zorvan::engine::FrameHooks
