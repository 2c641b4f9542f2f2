#pragma once
// Scenes by build index. A scene is a builder function that creates its nodes; there are
// no scene files. Loads are deferred to the end of the frame; a single-mode load destroys
// every node not kept across loads, raises sceneUnloaded for the old scene, builds the new
// one (Awake/OnEnable run inside), then raises sceneLoaded. Start follows next frame.
#include <functional>
#include <string>

#include "engine/core/Event.h"

namespace zorvan::engine {

class Node;
class Scene;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void AddScene(int buildIndex, std::string name, Builder build);
    static int SceneCountInBuildSettings();
    // Throws std::out_of_range for an index with no scene.
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static Scene* GetActiveScene();
    static void SetActiveScene(Scene* scene);
    static Scene* GetSceneByBuildIndex(int buildIndex);
    static int LoadedSceneCount();
    static Scene* GetLoadedScene(int index);
    // Moves a root node (its parent is dropped first) to the scene that survives loads.
    static void DontDestroyOnLoad(Node* node);
    static Scene* PersistentScene();

    static Event<Scene&, LoadSceneMode>& SceneLoaded();
    static Event<Scene&>& SceneUnloaded();

    // Engine side.
    static Scene& EnsureActiveScene();     // an empty scene when none is loaded yet
    static void LoadNow(int buildIndex, LoadSceneMode mode);
    static void ProcessPendingLoad();      // end of frame
    static void UnloadAll();               // engine teardown: every scene destroyed
    static void Reset();                   // builders and events dropped
};

}  // namespace zorvan::engine
