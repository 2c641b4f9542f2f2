/*
 * Children can be visited at two depths: AllChild and CloseAllChild touch direct children only,
 * while Walk recurses and carries both FindAllChild and GetAllChildInScene. Visitors steer a walk
 * through their bool result, where false means stop. The other functions are single queries that
 * answer a null argument or a missing scene with a neutral value such as nullptr, a zero vector or
 * an empty list.
 */
#include "src/utils/UtilsExtendLookup.h"

#include "engine/core/Instantiate.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render2d/ParticleSystem.h"

namespace zorvan::UtilsExtend {

using namespace engine;

void AllChild(Node* parent, const NodeVisitor& func, bool del) {
    if (!parent || !func) return;
    if (del) {
        // An entry whose Get() yields null is skipped without ending the loop.
        std::vector<Ref<Node>> copy;
        for (int i = 0; i < parent->ChildCount(); ++i) copy.emplace_back(parent->Child(i));
        for (const auto& child : copy)
            if (Node* n = child.Get(); n && !func(n)) return;
        return;
    }
    // Children are fetched by live index, so a func that takes child i out of the list would make
    // its successor slide into place i and be passed over; such callers need del.
    for (int i = 0; i < parent->ChildCount(); ++i)
        if (!func(parent->Child(i))) return;
}

namespace {

// Returns the last result of action at this level (true when nothing was visited).
bool Walk(Node* father, const NodeVisitor& action) {
    bool last = true;
    for (int i = 0; i < father->ChildCount(); ++i) {
        Node* child = father->Child(i);
        // The deeper result is dropped on purpose of the level rule: with children B and C under
        // A, false on B skips C, yet A is still visited and its own result decides whether A's
        // siblings follow.
        if (child->ChildCount() > 0) Walk(child, action);
        last = action(child);
        if (!last) break;
    }
    return last;
}

}  // namespace

void FindAllChild(Node* father, const NodeVisitor& action) {
    if (father && action) Walk(father, action);
}

void GetAllChildInScene(const NodeVisitor& call) {
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene || !call) return;
    bool last = true;
    const NodeVisitor tracked = [&](Node* n) { return last = call(n); };
    // Walk starts at the root's children, so call does not receive the root itself. A root without
    // children leaves last true and the loop goes on.
    for (Node* root : scene->GetRootGameObjects()) {
        Walk(root, tracked);
        if (!last) return;
    }
}

Node* GetRootObjInScene(std::string_view name) {
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return nullptr;
    for (Node* root : scene->GetRootGameObjects())
        if (root->Name() == name) return root;
    return nullptr;
}

int CloseAllChild(Node* partent, bool destory) {
    if (!partent) return 0;
    for (int i = 0; i < partent->ChildCount(); ++i) {
        Node* child = partent->Child(i);
        if (destory) Destroy(child);
        else child->SetActive(false);
    }
    return partent->ChildCount();
}

engine::RectTransform* RectTransform(Node* node) { return node ? node->GetComponent<engine::RectTransform>() : nullptr; }

Vector3 GetCellCenterWorld(const Tilemap* map, int x, int y, int z) {
    return map ? map->GetCellCenterWorld({x, y, z}) : Vector3{};
}

std::vector<Sprite*> AllSprite(const SpriteAtlas* atlas, std::string_view name) {
    if (!atlas) return {};
    // Places that GetSprites does not write stay nullptr.
    std::vector<Sprite*> out(static_cast<size_t>(atlas->SpriteCount()), nullptr);
    if (name.empty()) atlas->GetSprites(out);
    else atlas->GetSprites(out, name);
    return out;
}

// The cast drops the fraction: a time of 1.2345 s gives 1234.
int GetParticleSystemPlayLongMills(Node* transform) {
    if (!transform) return 1000;
    for (int i = 0; i < transform->ChildCount(); ++i)
        if (const auto* ps = transform->Child(i)->GetComponent<ParticleSystem>(); ps && ps->GetTime() != 0)
            return static_cast<int>(ps->GetTime() * 1000);
    return 1000;
}

}  // namespace zorvan::UtilsExtend
