#pragma once
// A component that reworks the mesh of the graphic on its node after the graphic filled it.
namespace zorvan::engine {

class MeshBuilder;

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    // Whether the modifier takes part now (active and enabled).
    virtual bool ModifiesMesh() const = 0;
    virtual void ModifyMesh(MeshBuilder& mesh) = 0;
};

}  // namespace zorvan::engine
