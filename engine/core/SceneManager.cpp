/*
 * Keeps the registered scene builders and the loaded scenes, and replaces one scene with another.
 * LoadScene only records a request; ProcessPendingLoad picks it up and LoadNow destroys old roots,
 * runs the builder and raises the events. The persistent scene is held apart from the loaded list,
 * so a single-mode load passes it by and UnloadAll destroys it last.
 */
#include "engine/core/SceneManager.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace zorvan::engine {

namespace {

struct Entry {
    std::string name;
    SceneManager::Builder build;
};

struct Pending {
    int buildIndex;
    LoadSceneMode mode;
};

// loaded owns the scenes and active merely borrows one of them. pending has a single slot, so a
// second LoadScene before the load runs replaces the first.
struct State {
    std::map<int, Entry> builders;
    std::vector<std::unique_ptr<Scene>> loaded;
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    std::optional<Pending> pending;
    Event<Scene&, LoadSceneMode> loadedEvent;
    Event<Scene&> unloadedEvent;
};

State& state() {
    static State s;
    return s;
}

void DestroyRoots(std::vector<std::unique_ptr<Node>>& roots) {
    // Front to back; OnDestroy may create or destroy other roots.
    while (!roots.empty()) {
        Node* first = roots.front().get();
        detail::World::Get().DestroyNow(*first);
        // The front is compared again because the destroy call or its callbacks may already have
        // changed the list; erasing blindly could drop a different root.
        if (!roots.empty() && roots.front().get() == first) roots.erase(roots.begin());
    }
}

}  // namespace

void SceneManager::AddScene(int buildIndex, std::string name, Builder build) {
    if (buildIndex < 0) throw std::invalid_argument("build index must not be negative");
    // Registering an index again replaces its earlier entry.
    state().builders[buildIndex] = Entry{std::move(name), std::move(build)};
}

int SceneManager::SceneCountInBuildSettings() {
    const auto& b = state().builders;
    // Gaps count too: indices 0 and 5 give 6.
    return b.empty() ? 0 : b.rbegin()->first + 1;
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    // Checked at the request, so the caller gets the error instead of the end of the frame.
    if (!state().builders.count(buildIndex))
        throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
    state().pending = Pending{buildIndex, mode};
}

Scene* SceneManager::GetActiveScene() { return state().active; }

// A pointer that is not in the loaded list, including null and the persistent scene, leaves the
// active scene unchanged.
void SceneManager::SetActiveScene(Scene* scene) {
    for (auto& s : state().loaded)
        if (s.get() == scene) state().active = scene;
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) {
    // If a scene was loaded additively more than once, the earliest copy is returned.
    for (auto& s : state().loaded)
        if (s->BuildIndex() == buildIndex) return s.get();
    return nullptr;
}

int SceneManager::LoadedSceneCount() { return static_cast<int>(state().loaded.size()); }

Scene* SceneManager::GetLoadedScene(int index) {
    auto& l = state().loaded;
    if (index < 0 || index >= static_cast<int>(l.size())) throw std::out_of_range("loaded scene index out of range");
    return l[static_cast<size_t>(index)].get();
}

Scene* SceneManager::PersistentScene() {
    auto& s = state();
    // Created on first use. AddScene rejects negative indices, so -1 cannot collide with a
    // registered scene.
    if (!s.persistent) s.persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    return s.persistent.get();
}

void SceneManager::DontDestroyOnLoad(Node* node) {
    if (!node || node->destroying) return;
    // Scenes own only their roots, so a child has to become a root before TakeRoot can find it.
    if (node->Parent()) node->SetParent(nullptr, true);
    Scene* from = node->scene;
    Scene* to = PersistentScene();
    if (!from || from == to) return;
    if (auto owned = from->TakeRoot(node)) to->AddRoot(std::move(owned));
}

Event<Scene&, LoadSceneMode>& SceneManager::SceneLoaded() { return state().loadedEvent; }
Event<Scene&>& SceneManager::SceneUnloaded() { return state().unloadedEvent; }

Scene& SceneManager::EnsureActiveScene() {
    auto& s = state();
    if (!s.active) {
        s.loaded.push_back(std::make_unique<Scene>("Untitled", -1));
        s.active = s.loaded.back().get();
    }
    return *s.active;
}

void SceneManager::LoadNow(int buildIndex, LoadSceneMode mode) {
    auto& s = state();
    auto found = s.builders.find(buildIndex);
    if (found == s.builders.end()) throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
    const Entry entry = found->second;  // a builder may register scenes

    if (mode == LoadSceneMode::Single) {
        std::vector<std::unique_ptr<Scene>> old;
        // Emptying the list first means that callbacks run by the destruction can no longer look
        // up the old scenes.
        old.swap(s.loaded);
        s.active = nullptr;
        for (auto& scene : old) DestroyRoots(scene->roots);
        // A separate pass, so every old scene has lost its roots before the first handler runs.
        // The Scene objects live until old goes out of scope, so handlers can still read names and
        // indices.
        for (auto& scene : old) {
            scene->loaded = false;
            s.unloadedEvent.Invoke(*scene);
        }
        // Comes before the builder so that code run inside it already sees the level time at 0;
        // additive loads leave it running.
        Time::ResetLevelTime();
    }

    s.loaded.push_back(std::make_unique<Scene>(entry.name, buildIndex));
    Scene* scene = s.loaded.back().get();
    Scene* previous = s.active;
    s.active = scene;  // nodes the builder creates land in the new scene
    if (entry.build) entry.build(*scene);
    // An additive load hands the active role back, unless no scene was active, in which case the
    // new one keeps it.
    if (mode == LoadSceneMode::Additive && previous) s.active = previous;
    s.loadedEvent.Invoke(*scene, mode);
}

void SceneManager::ProcessPendingLoad() {
    auto& s = state();
    if (!s.pending) return;
    const Pending p = *s.pending;
    // Cleared before loading, so a LoadScene call made during the load is kept for the next pass.
    s.pending.reset();
    LoadNow(p.buildIndex, p.mode);
}

// Raises no unload events, unlike a single-mode load.
void SceneManager::UnloadAll() {
    auto& s = state();
    s.pending.reset();
    while (!s.loaded.empty()) {
        DestroyRoots(s.loaded.back()->roots);
        s.loaded.pop_back();
    }
    s.active = nullptr;
    if (s.persistent) {
        DestroyRoots(s.persistent->roots);
        s.persistent.reset();
    }
}

void SceneManager::Reset() {
    // Runs first so that anything destruction callbacks register or subscribe is cleared below as
    // well.
    UnloadAll();
    auto& s = state();
    s.builders.clear();
    s.loadedEvent.Clear();
    s.unloadedEvent.Clear();
}

}  // namespace zorvan::engine
