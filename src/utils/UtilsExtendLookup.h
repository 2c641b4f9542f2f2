#pragma once
// Walks over children and scenes, component lookups, and the small scene queries the game
// logic makes through UtilsExtend (tile map cells, atlas sprites, particle playback time).
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render2d/SpriteAtlas.h"
#include "engine/render2d/Tilemap.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::UtilsExtend {

using NodeVisitor = std::function<bool(engine::Node*)>;

// func on each direct child in order, stopping at the first false. With del the children are
// copied first, so func may destroy or move them.
void AllChild(engine::Node* parent, const NodeVisitor& func, bool del = false);
// Depth first, children before their parent; a false result stops the walk at its level only.
void FindAllChild(engine::Node* father, const NodeVisitor& action);
// FindAllChild over each root of the active scene, stopping after a root whose walk ended false.
void GetAllChildInScene(const NodeVisitor& call);
engine::Node* GetRootObjInScene(std::string_view name);
// Destroys (destory) or deactivates every direct child; returns the child count afterwards.
int CloseAllChild(engine::Node* partent, bool destory);

template <typename T>
T* TryFindComponent(engine::Node* obj) {
    if (!obj) return nullptr;
    if (T* t = obj->GetComponent<T>()) return t;
    return obj->AddComponent<T>();
}
template <typename T>
T* TryFindComponent(engine::Component* obj) {
    return TryFindComponent<T>(obj ? obj->GetNode() : nullptr);
}

engine::RectTransform* RectTransform(engine::Node* node);
engine::Vector3 GetCellCenterWorld(const engine::Tilemap* map, int x, int y, int z);
// As many places as the atlas has sprites: all of them for an empty name, else those of that name.
std::vector<engine::Sprite*> AllSprite(const engine::SpriteAtlas* atlas, std::string_view name);
// The playback time, in whole milliseconds, of the first direct child whose particle system
// has left time 0; 1000 when none has.
int GetParticleSystemPlayLongMills(engine::Node* transform);

}  // namespace zorvan::UtilsExtend
