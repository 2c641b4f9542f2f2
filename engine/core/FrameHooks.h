#pragma once
// Per-frame entry points for engine modules outside the scene graph (web results, tasks,
// UI rebuilds, ...). The frame loop runs each phase's hooks in the order they were added.
// Modules register lazily on first use; Player teardown runs Shutdown, then drops every
// hook, so a module must forget its token in its Shutdown hook and register again later.
#include <cstdint>
#include <functional>

namespace zorvan::engine::FrameHooks {

enum class Phase {
    EarlyUpdate,   // after the clocks advance, before Start/Update: hand I/O results to the main thread
    Tasks,         // after Update, before LateUpdate: resume cooperative tasks
    AfterUpdates,  // after LateUpdate: per-frame work that sees every update of the frame
    Rebuild,       // UI layout and graphic rebuilds
    EndOfFrame,    // after pending destroys and scene loads
    Shutdown,      // once, when the engine instance tears down
};

using Token = uint64_t;

Token Add(Phase phase, std::function<void()> hook);
void Remove(Token token);
void Run(Phase phase);
// Drops every hook; used when an engine instance shuts down.
void Reset();

}  // namespace zorvan::engine::FrameHooks
