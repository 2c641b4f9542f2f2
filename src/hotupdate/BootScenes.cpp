/*
 * Gives the scene manager a builder for build index 0 and one for index 1; both load a layout
 * prefab by path and instantiate it.
 */
#include "src/hotupdate/BootScenes.h"

#include <string>

#include "engine/content/Prefab.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"

namespace zorvan::BootScenes {

namespace {

void Build(std::string_view layout) {
    auto prefab = engine::Resources::Load<engine::Prefab>(layout);
    if (!prefab || !prefab->Root()) {
        engine::Log::Error("场景布局不存在：" + std::string(layout));
        return;
    }
    // The new root takes the prefab root's name, so lookups by name do not depend on what
    // Instantiate called it.
    if (engine::Node* root = prefab->Instantiate()) root->SetName(prefab->Root()->Name());
}

}  // namespace

void Register() {
    engine::SceneManager::AddScene(0, "Boot", [](engine::Scene&) { Build(BootLayout); });
    engine::SceneManager::AddScene(1, "Game", [](engine::Scene&) { Build(GameLayout); });
}

}  // namespace zorvan::BootScenes
