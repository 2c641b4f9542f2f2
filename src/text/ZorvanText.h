#pragma once
// Sits next to a standard label (the source) and draws the same text through a hidden child
// ZorvanTextRenderer at a raster size several times the font size, quantised and shared per
// font, so the text stays sharp when the label or a parent is scaled up. The source stays
// the object screens and code edit; it is hidden (alpha 0, culled) while this component runs,
// and its outline and drop-shadow effects are converted onto the child.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Vector.h"
#include "engine/text/Font.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "src/text/ZorvanTextRenderer.h"

namespace zorvan {

class ZorvanText : public engine::Component {
public:
    static constexpr const char* RenderNodeName = "__ZorvanTextRenderer";

    struct EffectState {
        bool hasOutline = false;
        bool hasShadow = false;
        engine::Color outlineColor;
        engine::Color shadowColor;
        engine::Vector2 outlineDistance;
        engine::Vector2 shadowDistance;
        bool outlineUseGraphicAlpha = false;
        bool shadowUseGraphicAlpha = false;
        bool Equals(const EffectState& other) const;
    };

    ZorvanText() = default;
    // A copy takes the settings; the child and every cached state start afresh.
    ZorvanText(const ZorvanText& other);

    // Settings.
    int QualityScale() const { return qualityScale; }
    void SetQualityScale(int value);
    int MaxQuality() const { return maxQuality; }
    void SetMaxQuality(int value);
    int QualityStep() const { return qualityStep; }
    void SetQualityStep(int value);
    bool TrackScaleChanges() const { return trackScaleChanges; }
    void SetTrackScaleChanges(bool value);
    bool SuppressNativeEffectsAfterConversion() const { return suppressNativeEffectsAfterConversion; }
    void SetSuppressNativeEffectsAfterConversion(bool value);
    bool UseSdfMaterial() const { return useSdfMaterial; }
    void SetUseSdfMaterial(bool value) { useSdfMaterial = value; }

    // Material for the child; none: the source's, unless that is the default UI material.
    engine::Ref<engine::Material> materialOverride;
    bool convertEffects = true;

    void RefreshNow();
    void SetPooled(bool pooled);
    void MarkSyncDirty();
    void MarkLayoutSyncDirty();
    void Sync(bool force);
    static engine::Font* GetFallbackFont();

    // What was built and found.
    engine::Text* Source() const { return source.Get(); }
    ZorvanTextRenderer* RenderText() const { return renderText.Get(); }
    engine::Node* RenderNode() const { return renderNode.Get(); }
    engine::Outline* RenderOutlineEffect() const { return renderOutlineEffect.Get(); }
    engine::Shadow* RenderShadowEffect() const { return renderShadowEffect.Get(); }
    bool SyncRequested() const { return syncRequested; }
    bool PoolSuspended() const { return poolSuspended; }
    int QuantizeQuality(int requestedQuality) const;
    float GetExplicitZoom();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void OnRectTransformDimensionsChange() override { MarkLayoutSyncDirty(); }
    void OnTransformParentChanged() override;
    void OnValidate() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void EnsureRenderText();
    void RegisterSourceCallbacks();
    void UnregisterSourceCallbacks();
    static bool Approximately(engine::Vector3 a, engine::Vector3 b);
    void CacheNativeEffects();
    const std::string& GetRendererText(const std::string& value);
    EffectState ReadEffectState() const;
    bool SyncRendererEffects(const EffectState& state);
    void EnsureRendererEffects(bool needOutline, bool needShadow);
    void HideSourceGraphic();
    void RestoreSourceGraphic();
    void SuppressNativeEffects(const EffectState& effectState);
    void RestoreNativeEffects();
    void ConfigureRectTransform();
    void ClampSettings();

    int qualityScale = 3;
    int maxQuality = 500;
    int qualityStep = 8;
    bool trackScaleChanges = true;
    bool useSdfMaterial = true;
    bool suppressNativeEffectsAfterConversion = false;

    engine::Ref<engine::Text> source;
    engine::Ref<ZorvanTextRenderer> renderText;
    engine::Ref<engine::RectTransform> renderRect;
    engine::Ref<engine::LayoutElement> renderLayout;
    engine::Ref<engine::Node> renderNode;
    engine::Ref<engine::Outline> renderOutlineEffect;
    engine::Ref<engine::Shadow> renderShadowEffect;
    bool syncing = false;
    engine::Vector3 initialLossyScale{1, 1, 1};
    bool initialScaleCaptured = false;
    bool sourceCallbacksRegistered = false;
    engine::Event<>::Token sourceVerticesToken = 0, sourceMaterialToken = 0, sourceLayoutToken = 0;
    engine::Ref<engine::Text> callbackSource;  // the label the tokens belong to
    bool syncRequested = true;
    bool lastSourceEnabled = false;
    engine::Vector3 lastLossyScale;
    bool lastLossyScaleCaptured = false;
    std::optional<std::string> cachedSourceText, cachedRendererText;
    bool cachedTextResolved = false;
    engine::Ref<engine::Outline> outlineEffect;
    engine::Ref<engine::Shadow> shadowEffect;
    std::vector<engine::Ref<engine::Shadow>> nativeEffects;
    std::vector<bool> nativeEffectsChanged;
    bool outlineWasEnabled = false, shadowWasEnabled = false;
    bool nativeEffectsCached = false, nativeEffectsSuppressed = false;
    EffectState cachedEffectState;
    bool effectStateResolved = false;
    engine::Ref<engine::Material> cachedMaterialOverride;
    bool materialResolved = false;
    bool sourceAlphaHidden = false, sourceAlphaCaptured = false;
    float sourceAlphaBeforeHide = 1;
    bool sourceCullCaptured = false, sourceCullWasEnabled = false;
    bool renderRectNeedsSync = true;
    bool poolSuspended = false;
};

}  // namespace zorvan
