#pragma once
// Base of the mesh effects: any change to the effect, or to whether it runs, redraws the
// graphic on the same node.
#include "engine/core/Component.h"
#include "engine/ui/MeshModifier.h"

namespace zorvan::engine {

class Graphic;

class BaseMeshEffect : public Component, public IMeshModifier {
public:
    BaseMeshEffect() = default;
    BaseMeshEffect(const BaseMeshEffect& other) = default;

    bool ModifiesMesh() const override { return IsActiveAndEnabled(); }
    Graphic* GetGraphic() const;

    void OnEnable() override { RedrawGraphic(); }
    void OnDisable() override { RedrawGraphic(); }
    void OnValidate() override { RedrawGraphic(); }

protected:
    void RedrawGraphic() const;
};

}  // namespace zorvan::engine
