#pragma once
// An object template from a bundle: a detached node tree that Instantiate copies into the
// active scene.
#include <memory>
#include <span>

#include "engine/content/Asset.h"
#include "engine/core/Node.h"

namespace zorvan::engine {

class Prefab final : public Asset {
public:
    Prefab(std::string name, std::unique_ptr<Node> root);

    static constexpr AssetType StaticType = AssetType::Prefab;
    AssetType Type() const override { return StaticType; }
    // The template itself; null once destroyed.
    const Node* Root() const { return root.get(); }
    // A copy of the template (named as the template + "(Clone)"), or null once destroyed.
    Node* Instantiate(Node* parent = nullptr) const;

    // Throws std::invalid_argument as PrefabFormat::Read does.
    static std::shared_ptr<Prefab> Parse(std::string name, std::span<const uint8_t> json);

private:
    void ReleaseContent() override { root.reset(); }

    std::unique_ptr<Node> root;
};

}  // namespace zorvan::engine
