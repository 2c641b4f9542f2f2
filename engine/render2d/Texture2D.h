#pragma once
// A texture known by its size. The engine is headless: nothing uploads or samples it.
#include <string>

#include "engine/core/Object.h"

namespace zorvan::engine {

class Texture2D final : public Object {
public:
    // Sides beyond this are refused; larger textures do not exist on the target devices.
    static constexpr int MaxSize = 16384;

    // Throws std::invalid_argument unless both sides lie in [1, MaxSize].
    Texture2D(int width, int height, std::string name = {});

    int Width() const { return width; }
    int Height() const { return height; }

private:
    int width;
    int height;
};

}  // namespace zorvan::engine
