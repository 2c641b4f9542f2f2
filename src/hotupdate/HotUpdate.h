#pragma once
// The boot driver: the one component of the boot scene (build index 0). It wires the boot
// screen (progress bar, status line, retry dialog), runs the update orchestrator, redraws the
// progress four times a second, and switches to scene 1 when the update is done. When the
// boot scene unloads it loads the game logic from bundle scripts_p and registers the
// ahead-of-time metadata; when scene 1 has loaded it instantiates the root object "Canvas".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/runtime/Assembly.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/hotupdate/AssetBundleUpdate.h"

namespace zorvan {

class HotUpdate : public engine::Component {
public:
    static constexpr float UiRefreshInterval = 0.25f;
    static constexpr std::string_view ScriptName = "Assembly-CSharp";
    // "scripts" + HUResources::PackageSuffix.
    static std::string ScriptPackage();
    static inline std::string RootPrefabName = "Canvas";
    // The loaded game logic; null until loaded. At exit the runtime keeps it mapped to the end.
    static inline std::shared_ptr<engine::Assembly> mainAssembly;

    engine::Ref<engine::Text> speedText;
    engine::Ref<engine::Image> progressImage;
    engine::Ref<engine::Node> retryDialog;
    std::unique_ptr<engine::WaitForSecondsRealtime> uiRefreshWait;
    bool tryContinue = false;
    bool end = false;
    std::unique_ptr<AssetBundleUpdate> assetBundleUpdate;

    HotUpdate() = default;
    // A copy (prefab instantiation) starts fresh: the screen is looked up again in Start.
    HotUpdate(const HotUpdate& other) : Component(other) {}

    void OnEnable() override;
    void Start() override;

    engine::Task RunUpdate();
    engine::Task RefreshUI();
    void UpdateProgressUI();
    static std::string FormatSpeed(int64_t value);
    static void LoadMetadataForAOTAssemblies();
    static void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
    static void OnSceneUnloaded(engine::Scene& scene);

    // Drops the scene subscriptions and the loaded game logic; tests start clean with it.
    static void ResetStatics();
};

}  // namespace zorvan
