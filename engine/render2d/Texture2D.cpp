#include "engine/render2d/Texture2D.h"

#include <stdexcept>

namespace zorvan::engine {
namespace {

int CheckedSide(int side) {
    if (side < 1 || side > Texture2D::MaxSize)
        throw std::invalid_argument("Texture2D: sides must lie in [1, " + std::to_string(Texture2D::MaxSize) + "]");
    return side;
}

}  // namespace

Texture2D::Texture2D(int width_, int height_, std::string name)
    : Object(std::move(name)), width(CheckedSide(width_)), height(CheckedSide(height_)) {}

}  // namespace zorvan::engine
