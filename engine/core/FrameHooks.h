#pragma once
// Per-frame entry points for engine modules that live below the scene graph (web results,
// UI rebuilds, ...). The frame loop runs each phase's hooks in the order they were added.
#include <cstdint>
#include <functional>

namespace zorvan::engine::FrameHooks {

enum class Phase {
    EarlyUpdate,   // after the clocks advance, before Start/Update: hand I/O results to the main thread
    AfterUpdates,  // after LateUpdate: per-frame work that sees every update of the frame
    Rebuild,       // UI layout and graphic rebuilds
    EndOfFrame,    // after pending destroys and scene loads
};

using Token = uint64_t;

Token Add(Phase phase, std::function<void()> hook);
void Remove(Token token);
void Run(Phase phase);
// Drops every hook; used when an engine instance shuts down.
void Reset();

}  // namespace zorvan::engine::FrameHooks
