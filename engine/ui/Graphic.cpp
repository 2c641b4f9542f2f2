/*
 * Turns changes to a UI graphic into deferred rebuilds of its mesh and texture. Setters raise
 * dirty flags and queue the graphic with CanvasUpdateRegistry, which later calls RebuildLayout and
 * RebuildGraphic. The rebuild fills the mesh builder, lets modifiers on the node alter it, and
 * passes the buffers to the canvas renderer. Enabling marks everything dirty, while disabling
 * resets the flags and empties the renderer.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::engine {

Graphic::Graphic(const Graphic& other)
    : Component(other), color(other.color), raycastTarget(other.raycastTarget), material(other.material) {}

Material* Graphic::DefaultGraphicMaterial() {
    // Never destroyed: graphics everywhere name it until the process ends.
    static Material* material = new Material("Default UI Material");
    return material;
}

Material* Graphic::GetMaterial() const {
    Material* m = material.Get();
    return m ? m : DefaultGraphicMaterial();
}

void Graphic::SetMaterial(Material* value) {
    // Compares with the assigned material, not the default one, so passing null when none is set
    // does nothing.
    if (material.Get() == value) return;
    material = value;
    SetMaterialDirty();
}

void Graphic::SetColor(Color value) {
    if (value == color) return;
    color = value;
    SetVerticesDirty();
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const {
    Node* node = GetNode();
    return node ? node->GetComponentInParent<Canvas>() : nullptr;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    // Changes made while inactive need no request, because OnEnable marks everything dirty.
    if (!IsActiveAndEnabled()) return;
    if (!layoutDirty) {
        layoutDirty = true;
        CanvasUpdateRegistry::RegisterForLayoutRebuild(*this);
    }
    dirtyLayout.Invoke();
}

void Graphic::SetVerticesDirty() {
    if (!IsActiveAndEnabled()) return;
    // A raised flag means a request is already queued, so repeated changes add no more ids.
    // Listeners still hear each call.
    if (!verticesDirty) {
        verticesDirty = true;
        CanvasUpdateRegistry::RegisterForGraphicRebuild(*this);
    }
    dirtyVertices.Invoke();
}

void Graphic::SetMaterialDirty() {
    if (!IsActiveAndEnabled()) return;
    if (!materialDirty) {
        materialDirty = true;
        CanvasUpdateRegistry::RegisterForGraphicRebuild(*this);
    }
    dirtyMaterial.Invoke();
}

void Graphic::RebuildLayout() { layoutDirty = false; }

void Graphic::RebuildGraphic() {
    // A culled graphic draws nothing, so its mesh waits: un-culling asks for it again.
    if (canvasRenderer.Cull()) {
        // The flags must drop even though nothing was built; left raised, they would stop
        // SetVerticesDirty from queueing the graphic once it is un-culled.
        verticesDirty = materialDirty = false;
        return;
    }
    if (verticesDirty) {
        // Lowered before filling, so a change made while the mesh is being built queues another
        // rebuild.
        verticesDirty = false;
        meshBuilder.Clear();
        OnPopulateMesh(meshBuilder);
        // Effects on the node (shadows, outlines) rework the mesh in component order.
        if (Node* node = GetNode())
            for (int i = 0; i < node->ComponentCount(); ++i)
                if (auto* modifier = dynamic_cast<IMeshModifier*>(node->GetComponentAt(i));
                    modifier && modifier->ModifiesMesh())
                    modifier->ModifyMesh(meshBuilder);
        // The builder is cleared before every fill, so the renderer may take its buffers.
        canvasRenderer.TakeMesh(meshBuilder);
    }
    // Runs for any request. When vertices and material were both dirty the graphic is queued
    // twice, and the second call only repeats this step.
    canvasRenderer.SetTexture(MainTexture());
    materialDirty = false;
}

void Graphic::OnCullingChanged() {
    // Expects the cull switch to be flipped already; becoming culled needs no work here.
    if (!canvasRenderer.Cull()) SetVerticesDirty();
}

void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::OnDisable() {
    // Pending requests are served only for live graphics; re-enabling rebuilds everything.
    layoutDirty = verticesDirty = materialDirty = false;
    canvasRenderer.Clear();
}

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

void Graphic::OnTransformParentChanged() { SetAllDirty(); }

void Graphic::OnPopulateMesh(MeshBuilder& mesh) {
    RectTransform* rt = GetRectTransform();
    // Without a rect the mesh stays empty.
    if (!rt) return;
    Rect r = rt->GetRect();
    Color32 c = Color32::From(color);
    std::array<UIVertex, 4> quad;
    // Corners and uvs share one order, starting at the minimum corner. For a rect from (0,0) to
    // (100,50), corner 2 is (100,50) with uv (1,1).
    const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        quad[i].position = {corners[i].x, corners[i].y, 0};
        quad[i].color = c;
        quad[i].uv0 = {uvs[i].x, uvs[i].y, 0, 0};
    }
    mesh.AddUIVertexQuad(quad);
}

void Graphic::VisitFields(FieldVisitor& visitor) {
    visitor.Field("color", color);
    visitor.Field("raycastTarget", raycastTarget);
}

void MaskableGraphic::SetMaskable(bool value) {
    if (value == maskable) return;
    maskable = value;
    // Only the material is marked; the mesh does not depend on this switch.
    SetMaterialDirty();
}

void MaskableGraphic::VisitFields(FieldVisitor& visitor) {
    Graphic::VisitFields(visitor);
    visitor.Field("maskable", maskable);
}

}  // namespace zorvan::engine
