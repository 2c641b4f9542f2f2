#pragma once
// What a draw uses besides its mesh: here only the main texture. The material refers to its
// texture weakly; whoever made the texture keeps it alive.
#include <string>

#include "engine/core/Object.h"
#include "engine/render2d/Texture2D.h"

namespace zorvan::engine {

class Material final : public Object {
public:
    explicit Material(std::string name = {}, Texture2D* mainTexture = nullptr)
        : Object(std::move(name)), mainTexture(mainTexture) {}

    // Null when unset or destroyed.
    Texture2D* MainTexture() const { return mainTexture.Get(); }
    void SetMainTexture(Texture2D* texture) { mainTexture = texture; }

private:
    Ref<Texture2D> mainTexture;
};

}  // namespace zorvan::engine
