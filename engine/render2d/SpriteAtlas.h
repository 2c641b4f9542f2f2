#pragma once
// A named set of sprites that share one or more textures. The atlas owns its sprites.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render2d/Sprite.h"

namespace zorvan::engine {

class SpriteAtlas final : public Object {
public:
    explicit SpriteAtlas(std::string name = {}) : Object(std::move(name)) {}

    // Throws std::invalid_argument for a null sprite.
    void Add(std::shared_ptr<Sprite> sprite);
    int SpriteCount() const { return static_cast<int>(sprites.size()); }
    // Fills out with the sprites in atlas order, as many as fit; returns how many it wrote.
    int GetSprites(std::span<Sprite*> out) const;
    // The same for the sprites named `name` only.
    int GetSprites(std::span<Sprite*> out, std::string_view name) const;
    // The first sprite named `name`, or null.
    Sprite* GetSprite(std::string_view name) const;

private:
    std::vector<std::shared_ptr<Sprite>> sprites;
};

}  // namespace zorvan::engine
