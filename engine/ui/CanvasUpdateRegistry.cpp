/*
 * Queues graphics by id and serves them once per rebuild phase. The first registration installs
 * the frame hooks; PerformUpdate then swaps each queue into a shared serving list and calls back
 * into the graphics found. All state sits in one function-local static.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include <vector>

#include "engine/core/FrameHooks.h"
#include "engine/ui/Graphic.h"

namespace zorvan::engine::CanvasUpdateRegistry {
namespace {

struct State {
    // Ids rather than pointers: a graphic destroyed before the rebuild simply drops out.
    std::vector<ObjectId> layoutQueue;
    std::vector<ObjectId> graphicQueue;
    std::vector<ObjectId> serving;
    FrameHooks::Token rebuildHook = 0;
    FrameHooks::Token shutdownHook = 0;
    bool rebuilding = false;
};

State& state() {
    static State s;
    return s;
}

void EnsureHooks() {
    State& s = state();
    if (s.rebuildHook) return;
    s.rebuildHook = FrameHooks::Add(FrameHooks::Phase::Rebuild, [] { PerformUpdate(); });
    s.shutdownHook = FrameHooks::Add(FrameHooks::Phase::Shutdown, [] {
        State& st = state();
        // Zeroed tokens let a later registration install the hooks again.
        st.rebuildHook = st.shutdownHook = 0;
        st.layoutQueue.clear();
        st.graphicQueue.clear();
    });
}

Graphic* Resolve(ObjectId id) { return dynamic_cast<Graphic*>(Object::Find(id)); }

}  // namespace

void RegisterForLayoutRebuild(Graphic& graphic) {
    EnsureHooks();
    state().layoutQueue.push_back(graphic.Id());
}

void RegisterForGraphicRebuild(Graphic& graphic) {
    EnsureHooks();
    state().graphicQueue.push_back(graphic.Id());
}

bool IsRebuilding() { return state().rebuilding; }

void PerformUpdate() {
    State& s = state();
    // A nested call returns at once, since it would otherwise swap the list being iterated.
    if (s.rebuilding) return;
    s.rebuilding = true;
    struct Done {
        State& s;
        // Runs on an exception too, so a throwing rebuild cannot leave the flag set and block
        // later updates.
        ~Done() {
            s.serving.clear();
            s.rebuilding = false;
        }
    } done{s};
    // Requests made while serving (a mesh that dirties another graphic) wait for the next frame.
    s.serving.swap(s.layoutQueue);
    for (ObjectId id : s.serving)
        if (Graphic* g = Resolve(id)) g->RebuildLayout();
    s.serving.clear();
    // Swapped only now, so graphic requests raised by the layout loop are still served in this
    // pass.
    s.serving.swap(s.graphicQueue);
    for (ObjectId id : s.serving)
        if (Graphic* g = Resolve(id)) g->RebuildGraphic();
}

}  // namespace zorvan::engine::CanvasUpdateRegistry
