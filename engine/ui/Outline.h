#pragma once
// Outline: four drop shadows, one towards each diagonal at the effect distance.
#include "engine/ui/Shadow.h"

namespace zorvan::engine {

class Outline : public Shadow {
public:
    Outline() = default;
    Outline(const Outline& other) = default;

    void ModifyMesh(MeshBuilder& mesh) override;
};

}  // namespace zorvan::engine
