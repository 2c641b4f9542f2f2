#pragma once
// An invisible graphic that still catches pointer hits over its rectangle: it builds no
// geometry, so it costs no overdraw.
#include "engine/ui/Graphic.h"

namespace zorvan {

class NoOverdrawImage final : public engine::MaskableGraphic {
public:
    NoOverdrawImage() = default;
    NoOverdrawImage(const NoOverdrawImage& other) = default;

protected:
    void OnPopulateMesh(engine::MeshBuilder&) override {}
};

}  // namespace zorvan
