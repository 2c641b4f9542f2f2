#pragma once
// Base of everything the UI draws: a colour, a raycast switch, the renderer state and the
// dirty requests that get its mesh rebuilt once per frame. Dirty requests from a graphic that
// is not active and enabled are dropped: it is rebuilt in full when it is enabled again.
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render2d/Material.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/MeshBuilder.h"

namespace zorvan::engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Graphic() = default;
    Graphic(const Graphic& other);

    Color GetColor() const { return color; }
    void SetColor(Color value);
    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }

    // The texture the mesh's uv0 samples; null stands for the default white texture.
    virtual Texture2D* MainTexture() const { return nullptr; }
    // The material set on the graphic, or the default UI material when none is.
    Material* GetMaterial() const;
    void SetMaterial(Material* value);
    static Material* DefaultGraphicMaterial();

    CanvasRenderer& GetCanvasRenderer() { return canvasRenderer; }
    const CanvasRenderer& GetCanvasRenderer() const { return canvasRenderer; }
    RectTransform* GetRectTransform() const;
    // The nearest canvas at or above the node.
    Canvas* GetCanvas() const;

    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    bool IsLayoutDirty() const { return layoutDirty; }
    bool IsVerticesDirty() const { return verticesDirty; }
    bool IsMaterialDirty() const { return materialDirty; }

    // Told whenever the matching dirty request is made.
    Event<>& DirtyLayoutCallbacks() { return dirtyLayout; }
    Event<>& DirtyVerticesCallbacks() { return dirtyVertices; }
    Event<>& DirtyMaterialCallbacks() { return dirtyMaterial; }

    // Rebuild work, called by the registry in the rebuild phase.
    void RebuildLayout();
    void RebuildGraphic();

    // Tells the graphic that its renderer's cull switch changed.
    virtual void OnCullingChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformParentChanged() override;
    void VisitFields(FieldVisitor& visitor) override;

protected:
    // Sets the material without a dirty request, for graphics that send their own.
    void InstallMaterial(Material* value) { material = value; }
    // Fills the mesh; the default is one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(MeshBuilder& mesh);

private:
    Color color = Color::White();
    bool raycastTarget = true;
    Ref<Material> material;
    bool layoutDirty = false;
    bool verticesDirty = false;
    bool materialDirty = false;
    CanvasRenderer canvasRenderer;
    MeshBuilder meshBuilder;
    Event<> dirtyLayout, dirtyVertices, dirtyMaterial;
};

// A graphic that masks may clip.
class MaskableGraphic : public Graphic {
public:
    MaskableGraphic() = default;
    MaskableGraphic(const MaskableGraphic& other) = default;

    bool Maskable() const { return maskable; }
    void SetMaskable(bool value);
    void VisitFields(FieldVisitor& visitor) override;

private:
    bool maskable = true;
};

}  // namespace zorvan::engine
