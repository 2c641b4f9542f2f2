#pragma once
// Geometry of a partly filled image: the part of the rectangle the fill covers.
#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/ui/Image.h"
#include "engine/ui/MeshBuilder.h"

namespace zorvan::engine::detail {

// uv maps the rectangle's corners onto texture coordinates.
void AddFilledGeometry(MeshBuilder& mesh, Rect rect, Rect uv, Color32 color, Image::FillMethod method, int origin,
                       bool clockwise, float amount);

}  // namespace zorvan::engine::detail
