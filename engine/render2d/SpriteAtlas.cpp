/*
 * Stores shared sprites in the order they were added and finds them by a linear scan on name.
 * Duplicate names are allowed, and callers get raw pointers that carry no ownership.
 */
#include "engine/render2d/SpriteAtlas.h"

#include <stdexcept>

namespace zorvan::engine {

void SpriteAtlas::Add(std::shared_ptr<Sprite> sprite) {
    if (!sprite) throw std::invalid_argument("SpriteAtlas: cannot add a null sprite");
    sprites.push_back(std::move(sprite));
}

int SpriteAtlas::GetSprites(std::span<Sprite*> out) const {
    size_t n = 0;
    for (; n < out.size() && n < sprites.size(); ++n) out[n] = sprites[n].get();
    return static_cast<int>(n);
}

int SpriteAtlas::GetSprites(std::span<Sprite*> out, std::string_view name) const {
    size_t n = 0;
    for (const auto& s : sprites)
        if (n < out.size() && s->Name() == name) out[n++] = s.get();
    // Counts only what was written, so a full span may mean that more sprites match.
    return static_cast<int>(n);
}

Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& s : sprites)
        if (s->Name() == name) return s.get();
    return nullptr;
}

}  // namespace zorvan::engine
