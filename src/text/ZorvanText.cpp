/*
 * Draws a UI text through a ZorvanTextRenderer on a child node while the engine's own Text stays
 * in place as the hidden source of content and settings. Callbacks on the source, the setters and
 * the checks in LateUpdate raise a sync request; Sync then reads the source, writes the differing
 * values to the child and hides the source's graphic. Outline and Shadow components on the label
 * are mirrored onto the child and can be switched off on the label itself. OnEnable hooks up the
 * callbacks and forces a sync; OnDisable and OnDestroy undo the hooks, the hiding and the
 * suppressed effects.
 */
#include "src/text/ZorvanText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Instantiate.h"
#include "engine/core/Mathf.h"
#include "engine/core/Node.h"
#include "engine/core/Quaternion.h"

namespace zorvan {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// Compares the squared distance over the four channels, so colours closer than about 0.00001 count
// as equal and cause no write. One 8-bit colour step, 1/255, squares to about 0.000015 and is
// still seen as a change.
bool SameColor(Color a, Color b) {
    const Color d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

bool SameVector(Vector2 a, Vector2 b) {
    const Vector2 d = a - b;
    return d.x * d.x + d.y * d.y < 1e-10f;
}

bool SameVector3(Vector3 a, Vector3 b) {
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

}  // namespace

// Compares the details of an absent effect too. ReadEffectState leaves those at their defaults, so
// two states without an outline agree on them.
bool ZorvanText::EffectState::Equals(const EffectState& o) const {
    return hasOutline == o.hasOutline && hasShadow == o.hasShadow && SameColor(outlineColor, o.outlineColor) &&
           SameColor(shadowColor, o.shadowColor) && SameVector(outlineDistance, o.outlineDistance) &&
           SameVector(shadowDistance, o.shadowDistance) && outlineUseGraphicAlpha == o.outlineUseGraphicAlpha &&
           shadowUseGraphicAlpha == o.shadowUseGraphicAlpha;
}

// Copies the settings and nothing else. Child references, callback tokens, captured alpha and
// cached effects belong to the original label, so the copy starts with none and finds its own
// child in EnsureRenderText.
ZorvanText::ZorvanText(const ZorvanText& other)
    : Component(other),
      materialOverride(other.materialOverride),
      convertEffects(other.convertEffects),
      qualityScale(other.qualityScale),
      maxQuality(other.maxQuality),
      qualityStep(other.qualityStep),
      trackScaleChanges(other.trackScaleChanges),
      useSdfMaterial(other.useSdfMaterial),
      suppressNativeEffectsAfterConversion(other.suppressNativeEffectsAfterConversion) {}

// Settings.

void ZorvanText::SetQualityScale(int value) {
    // Clamped before the comparison: setting 12 while the scale is already 8 does nothing.
    value = std::clamp(value, 1, 8);
    if (value == qualityScale) return;
    qualityScale = value;
    // The request is raised before the direct Sync because Sync returns early when the source or
    // child is absent. The request then stays set and LateUpdate tries again.
    MarkSyncDirty();
    Sync(true);
}

void ZorvanText::SetMaxQuality(int value) {
    value = std::clamp(value, 32, 500);
    if (value == maxQuality) return;
    maxQuality = value;
    MarkSyncDirty();
    Sync(true);
}

void ZorvanText::SetQualityStep(int value) {
    value = std::clamp(value, 1, 32);
    if (value == qualityStep) return;
    qualityStep = value;
    MarkSyncDirty();
    Sync(true);
}

void ZorvanText::SetTrackScaleChanges(bool value) {
    if (value == trackScaleChanges) return;
    trackScaleChanges = value;
    // Drops the zoom baseline, so the next sync with tracking on takes the scale of that moment as
    // zoom 1. There is no immediate sync here; LateUpdate picks the request up.
    initialScaleCaptured = false;
    MarkSyncDirty();
}

void ZorvanText::SetSuppressNativeEffectsAfterConversion(bool value) {
    if (value == suppressNativeEffectsAfterConversion) return;
    suppressNativeEffectsAfterConversion = value;
    MarkSyncDirty();
    Sync(true);
}

// Repeats the ranges of the setters for the paths that write the fields directly, OnValidate and
// VisitFields. Keep both in step when a range changes.
void ZorvanText::ClampSettings() {
    qualityScale = std::clamp(qualityScale, 1, 8);
    maxQuality = std::clamp(maxQuality, 32, 500);
    qualityStep = std::clamp(qualityStep, 1, 32);
}

// Operations.

void ZorvanText::RefreshNow() {
    if (!poolSuspended && IsActiveAndEnabled()) Sync(false);
}

// Parks or wakes a label without disabling it: the child is culled, and LateUpdate and RefreshNow
// skip their syncs while it is parked. The source callbacks stay registered, so requests raised
// meanwhile are kept. OnEnable and OnDisable overwrite the same flag.
void ZorvanText::SetPooled(bool pooled) {
    EnsureRenderText();
    poolSuspended = pooled;
    if (ZorvanTextRenderer* child = renderText.Get()) {
        child->GetCanvasRenderer().SetCull(pooled);
        if (!pooled) {
            child->OnCullingChanged();
            // Changes to the source or its scale may have gone unsynced while parked, so waking
            // asks for one sync.
            MarkSyncDirty();
        }
    }
}

// Requests raised while Sync runs are dropped, because Sync's own writes to the source can trigger
// these callbacks and would otherwise ask for another sync every time.
void ZorvanText::MarkSyncDirty() {
    if (!syncing) syncRequested = true;
}

void ZorvanText::MarkLayoutSyncDirty() {
    // Kept even when the request itself is dropped during a sync, so a later sync still refits the
    // child's rectangle.
    renderRectNeedsSync = true;
    if (!syncing) syncRequested = true;
}

engine::Font* ZorvanText::GetFallbackFont() {
    static engine::Font* fallbackFont = nullptr;
    // A failed lookup is not remembered: while neither font is found the result is null and the
    // next call looks again. Sync copes with a null font by leaving the raster size at the font
    // size.
    if (!fallbackFont) {
        fallbackFont = engine::Font::GetBuiltinResource("LegacyRuntime.ttf");
        if (!fallbackFont) fallbackFont = engine::Font::GetBuiltinResource("Arial.ttf");
    }
    return fallbackFont;
}

// Rounds the requested size up to a multiple of the step, then applies the cap, so nearby sizes
// share one raster size. With step 8 and cap 300, 45 becomes 8 * ((45 + 7) / 8) = 48. With step 32
// and cap 100, 97 becomes 128 and then 100, so a capped result need not be a multiple of the step.
int ZorvanText::QuantizeQuality(int requestedQuality) const {
    // 64-bit arithmetic, because a request near the int maximum would overflow when the step is
    // added.
    const int64_t step = std::clamp(qualityStep, 1, 32);
    const int64_t wanted = std::max(1, requestedQuality);
    const int64_t q = step * ((wanted + step - 1) / step);
    const int64_t cap = std::clamp(maxQuality, 32, 500);
    return q < 1 ? 1 : static_cast<int>(std::min(q, cap));
}

// Returns how much the label has grown since its baseline scale was captured, using the axis that
// grew more. The baseline is taken on the first call, which therefore yields 1. From (0.5, 0.5) to
// (1.5, 1.0) the ratios are 3 and 2, so the zoom is 3.
float ZorvanText::GetExplicitZoom() {
    if (!trackScaleChanges) return 1;
    const Vector3 current = GetNode()->LossyScale();
    if (!initialScaleCaptured) {
        initialLossyScale = current;
        initialScaleCaptured = true;
    }
    // An axis whose baseline is almost zero has no usable ratio and counts as unscaled, which also
    // avoids a division by zero. The absolute value makes a mirrored label zoom like an unmirrored
    // one.
    const float zx = std::fabs(initialLossyScale.x) > 0.0001f ? std::fabs(current.x / initialLossyScale.x) : 1.f;
    const float zy = std::fabs(initialLossyScale.y) > 0.0001f ? std::fabs(current.y / initialLossyScale.y) : 1.f;
    // Shrinking never lowers the raster size below the unscaled one.
    return engine::Mathf::Clamp(std::max(zx, zy), 1.f, 8.f);
}

bool ZorvanText::Approximately(Vector3 a, Vector3 b) {
    return std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f && std::fabs(a.z - b.z) < 0.0001f;
}

// Returns a reference into the cache, which stays valid until a call with a different text
// replaces it. Sync uses the reference only within one run.
const std::string& ZorvanText::GetRendererText(const std::string& value) {
    if (!cachedTextResolved || !cachedSourceText || *cachedSourceText != value) {
        cachedSourceText = value;
        cachedRendererText = value;
        cachedTextResolved = true;
    }
    return *cachedRendererText;
}

// The synchronisation.

void ZorvanText::Sync(bool force) {
    if (syncing) return;
    EnsureRenderText();
    engine::Text* src = source.Get();
    ZorvanTextRenderer* child = renderText.Get();
    // Leaves the request set, so the next LateUpdate can try again once the pieces exist.
    if (!src || !child || !renderRect.Get()) return;

    syncRequested = false;
    syncing = true;
    bool changed = false;
    child->BeginUpdate();
    // Ends the child's batch, records the scale and clears the guard, also when a step throws.
    struct Finish {
        ZorvanText& self;
        engine::Ref<ZorvanTextRenderer> child;
        // Held by reference because the flag is still being updated after this object is built;
        // the destructor needs its final value. It also reads the child's enabled state after the
        // last line of Sync has set it.
        bool& changed;
        ~Finish() {
            if (ZorvanTextRenderer* c = child.Get()) c->EndUpdate(changed && c->Enabled());
            self.lastLossyScale = self.GetNode()->LossyScale();
            self.lastLossyScaleCaptured = true;
            self.syncing = false;
        }
    } finish{*this, child, changed};

    // Done before the text values are copied, and only when the layout was reported dirty, the
    // parent changed or the child was just obtained.
    if (renderRectNeedsSync) {
        ConfigureRectTransform();
        renderRectNeedsSync = false;
    }

    engine::Font* font = src->GetFont() ? src->GetFont() : GetFallbackFont();
    const std::string& text = GetRendererText(src->GetText());
    // At least 1, so a zero or negative font size on the source never reaches the child.
    const int fontSize = std::max(1, src->FontSize());

    // Only a dynamic font can be rasterised at another size; any other keeps the plain font size.
    // For size 20, quality scale 2 and zoom 1.5 the wanted size is 60, which a step of 8 rounds up
    // to 64.
    int rasterSize = fontSize;
    if (font && font->Dynamic()) {
        const float wanted = std::ceil(GetExplicitZoom() * static_cast<float>(fontSize * qualityScale));
        rasterSize =
            ZorvanTextRenderer::ResolveDynamicFontQuality(font, QuantizeQuality(engine::Mathf::SaturateToInt(wanted)));
    }

    const bool bestFit = src->ResizeTextForBestFit();
    const engine::FontStyle fontStyle = src->GetFontStyle();
    const bool wrap = src->HorizontalOverflow() == engine::HorizontalWrapMode::Wrap;
    const bool truncate = src->VerticalOverflow() == engine::VerticalWrapMode::Truncate;
    // Read before the native effects are suppressed further down, while their enabled state still
    // tells what the label should show.
    const EffectState state = ReadEffectState();

    engine::Material* material = materialOverride.Get();
    // Without an override the source's own material is used, except the default graphic material,
    // which is passed on as null.
    if (!material) {
        engine::Material* own = src->GetMaterial();
        material = own != engine::Graphic::DefaultGraphicMaterial() ? own : nullptr;
    }
    // The separate flag makes the first sync count as a change even when the material is null,
    // since null is also the initial content of the cache.
    const bool materialChanged = !materialResolved || material != cachedMaterialOverride.Get();
    cachedMaterialOverride = material;
    materialResolved = true;
    changed = force || materialChanged;

    using engine::Mathf::Approximately;
    // Each of these lines compares first and writes only on a difference, so a sync that finds
    // nothing new leaves the flag alone. The comma ties the flag to the write: a new property
    // needs both halves.
    if (child->_text() != text) child->Set_text(text), changed = true;
    if (child->font() != font) child->SetFont(font), changed = true;
    if (!Approximately(child->size(), static_cast<float>(fontSize)))
        child->SetSize(static_cast<float>(fontSize)), changed = true;
    if (child->quality() != rasterSize) child->SetQuality(rasterSize), changed = true;
    if (child->style() != fontStyle) child->SetStyle(fontStyle), changed = true;
    if (child->richText() != src->SupportRichText()) child->SetRichText(src->SupportRichText()), changed = true;
    if (!SameColor(child->GetColor(), src->GetColor())) child->SetColor(src->GetColor()), changed = true;
    if (child->Maskable() != src->Maskable()) child->SetMaskable(src->Maskable()), changed = true;
    if (child->anchor() != src->Alignment()) child->SetAnchor(src->Alignment()), changed = true;
    if (child->alignByGeometry() != src->AlignByGeometry())
        child->SetAlignByGeometry(src->AlignByGeometry()), changed = true;
    // Kept above zero so the child never receives a zero or negative pixel density.
    const float ppu = std::max(src->PixelsPerUnit(), 0.0001f);
    if (!Approximately(child->pixelsPerUnit(), ppu)) child->SetPixelsPerUnit(ppu), changed = true;
    if (!Approximately(child->lineSpacing(), src->LineSpacing()))
        child->SetLineSpacing(src->LineSpacing()), changed = true;
    if (child->uiWrap() != wrap) child->SetUiWrap(wrap), changed = true;
    if (child->uiLimit() != truncate) child->SetUiLimit(truncate), changed = true;
    // Truncation is expressed by two settings on the child, uiLimit and this mode, and both must
    // follow the source.
    const auto limitMode =
        truncate ? ZorvanTextRenderer::VerticalLimitMode::CutOff : ZorvanTextRenderer::VerticalLimitMode::Ignore;
    if (child->verticalLimitMode() != limitMode) child->SetVerticalLimitMode(limitMode), changed = true;
    const auto fitMode = bestFit ? ZorvanTextRenderer::BestFitMode::Always : ZorvanTextRenderer::BestFitMode::Off;
    if (child->bestFit() != fitMode) child->SetBestFit(fitMode), changed = true;
    const auto minSize = static_cast<float>(src->ResizeTextMinSize());
    const auto maxSize = static_cast<float>(src->ResizeTextMaxSize());
    if (!Approximately(child->minSize(), minSize)) child->SetMinSize(minSize), changed = true;
    if (!Approximately(child->maxSize(), maxSize)) child->SetMaxSize(maxSize), changed = true;
    if (child->textMaterial() != material) child->SetTextMaterial(material), changed = true;

    // Fixed values for a mirrored label, written on every sync without touching the changed flag.
    // A value set on the child from elsewhere is overwritten by the next sync.
    child->autoQuality = false;
    child->filterMode = engine::FilterMode::Bilinear;
    child->maskMode = ZorvanTextRenderer::MaskMode::Inside;
    child->readDelay = 0;
    child->autoRead = false;
    child->rememberReadPosition = false;
    child->disableAnimatedText = true;
    child->forceAnimation = false;
    child->removeEmoji = false;
    child->breakText = false;
    child->insertHyphens = false;

    // The child's effects are brought up before the label's own are switched off.
    if (SyncRendererEffects(state)) changed = true;
    HideSourceGraphic();
    if (suppressNativeEffectsAfterConversion)
        SuppressNativeEffects(state);
    else
        RestoreNativeEffects();
    // Source hiding works through alpha and culling, so the Text's enabled flag remains free to
    // say whether the label should be visible.
    child->SetEnabled(src->Enabled() && IsActiveAndEnabled());
}

// The child.

void ZorvanText::EnsureRenderText() {
    if (!source.Get()) source = GetComponent<engine::Text>();
    if (!source.Get() || renderText.Get()) return;
    engine::Node* self = GetNode();
    // A copy of a label (a template instantiated, a pooled item) brings the original's child
    // along: take it over rather than draw the text twice.
    for (int i = 0; i < self->ChildCount(); ++i) {
        engine::Node* existing = self->Child(i);
        auto* renderer = existing->GetComponent<ZorvanTextRenderer>();
        if (existing->Name() != RenderNodeName || !renderer) continue;
        renderNode = existing;
        renderRect = existing->GetComponent<engine::RectTransform>();
        renderText = renderer;
        renderLayout = existing->GetComponent<engine::LayoutElement>();
        renderOutlineEffect = existing->GetComponent<engine::Outline>();
        // Outline derives from Shadow, so the list of shadows includes outlines and they must be
        // filtered out here.
        for (engine::Shadow* effect : existing->GetComponents<engine::Shadow>())
            if (!dynamic_cast<engine::Outline*>(effect)) renderShadowEffect = effect;
        renderRectNeedsSync = true;
        lastSourceEnabled = source->Enabled();
        CacheNativeEffects();
        return;
    }
    engine::Node* child = engine::Node::Create(RenderNodeName, self);
    // Kept inactive while the components are added and configured, then activated at the end.
    child->SetActive(false);
    auto* rect = child->AddComponent<engine::RectTransform>();
    auto* renderer = child->AddComponent<ZorvanTextRenderer>();
    auto* layout = child->AddComponent<engine::LayoutElement>();
    child->SetHideFlags(engine::HideFlags::DontSave | engine::HideFlags::DontUnloadUnusedAsset);
    child->SetLayer(self->Layer());
    child->SetParent(self, false);
    child->SetAsLastSibling();
    renderNode = child;
    renderRect = rect;
    renderText = renderer;
    renderLayout = layout;
    // The child must not take a slot of its own in a layout on the label's node; it only covers
    // the label.
    layout->SetIgnoreLayout(true);
    renderer->SetRaycastTarget(false);
    renderer->SetSkipLayoutRebuild(true);
    // Stays off until Sync has filled in the values and enables it.
    renderer->SetEnabled(false);
    renderRectNeedsSync = true;
    child->SetActive(true);
    lastSourceEnabled = source->Enabled();
    CacheNativeEffects();
}

// Stretches the child over the whole source rectangle with no offset, rotation or scale of its
// own, and takes the source's pivot. Values that already match are not written again.
void ZorvanText::ConfigureRectTransform() {
    engine::RectTransform* rect = renderRect.Get();
    engine::Text* src = source.Get();
    if (!rect || !src) return;
    auto differs = [](Vector2 a, Vector2 b) { return !SameVector(a, b); };
    if (differs(rect->AnchorMin(), {0, 0})) rect->SetAnchorMin({0, 0});
    if (differs(rect->AnchorMax(), {1, 1})) rect->SetAnchorMax({1, 1});
    const engine::RectTransform* sourceRect = src->GetRectTransform();
    const Vector2 pivot = sourceRect ? sourceRect->Pivot() : Vector2{0.5f, 0.5f};
    if (differs(rect->Pivot(), pivot)) rect->SetPivot(pivot);
    if (differs(rect->OffsetMin(), {0, 0})) rect->SetOffsetMin({0, 0});
    if (differs(rect->OffsetMax(), {0, 0})) rect->SetOffsetMax({0, 0});
    engine::Node* node = rect->GetNode();
    if (!SameVector3(node->LocalPosition(), {0, 0, 0})) node->SetLocalPosition({0, 0, 0});
    if (engine::Quaternion::Dot(node->LocalRotation(), engine::Quaternion::Identity()) <= 0.999999f)
        node->SetLocalRotation(engine::Quaternion::Identity());
    if (!SameVector3(node->LocalScale(), {1, 1, 1})) node->SetLocalScale({1, 1, 1});
}

// The callbacks capture this object, so they must be removed before it goes away; OnDisable and
// OnDestroy both do so. The flag prevents a second registration, which would overwrite the tokens
// needed for removal.
void ZorvanText::RegisterSourceCallbacks() {
    engine::Text* src = source.Get();
    if (sourceCallbacksRegistered || !src) return;
    sourceLayoutToken = src->DirtyLayoutCallbacks().Add([this] { MarkLayoutSyncDirty(); });
    sourceVerticesToken = src->DirtyVerticesCallbacks().Add([this] { MarkSyncDirty(); });
    sourceMaterialToken = src->DirtyMaterialCallbacks().Add([this] { MarkSyncDirty(); });
    // Remembers which text issued the tokens, so removal goes to that one.
    callbackSource = src;
    sourceCallbacksRegistered = true;
}

void ZorvanText::UnregisterSourceCallbacks() {
    if (!sourceCallbacksRegistered) return;
    if (engine::Text* src = callbackSource.Get()) {
        src->DirtyLayoutCallbacks().Remove(sourceLayoutToken);
        src->DirtyVerticesCallbacks().Remove(sourceVerticesToken);
        src->DirtyMaterialCallbacks().Remove(sourceMaterialToken);
    }
    sourceLayoutToken = sourceVerticesToken = sourceMaterialToken = 0;
    callbackSource = nullptr;
    sourceCallbacksRegistered = false;
}

// Effects.

void ZorvanText::CacheNativeEffects() {
    if (nativeEffectsCached) return;
    nativeEffectsCached = true;
    engine::Node* node = GetNode();
    engine::Outline* outline = node->GetComponent<engine::Outline>();
    outlineEffect = outline;
    outlineWasEnabled = outline && outline->Enabled();
    nativeEffects.clear();
    for (engine::Shadow* effect : node->GetComponents<engine::Shadow>()) nativeEffects.emplace_back(effect);
    // Runs parallel to nativeEffects by index and marks the effects this class itself has switched
    // off.
    nativeEffectsChanged.assign(nativeEffects.size(), false);
    for (const auto& effect : nativeEffects) {
        engine::Shadow* e = effect.Get();
        if (e && !dynamic_cast<engine::Outline*>(e)) {
            shadowEffect = e;
            shadowWasEnabled = e->Enabled();
            break;
        }
    }
}

// While the label's effects are suppressed their live state is off by our own doing, so the
// remembered state is used instead. Reading the live state would report no outline on the second
// sync, which would remove the child's outline and restore the native one. Colours and distances
// are still read live, so edits to them get through.
ZorvanText::EffectState ZorvanText::ReadEffectState() const {
    EffectState state;
    if (!convertEffects) return state;
    if (engine::Outline* o = outlineEffect.Get();
        o && (nativeEffectsSuppressed ? outlineWasEnabled : o->IsActiveAndEnabled())) {
        state.hasOutline = true;
        state.outlineColor = o->EffectColor();
        state.outlineDistance = o->EffectDistance();
        state.outlineUseGraphicAlpha = o->UseGraphicAlpha();
    }
    if (engine::Shadow* s = shadowEffect.Get();
        s && (nativeEffectsSuppressed ? shadowWasEnabled : s->IsActiveAndEnabled())) {
        state.hasShadow = true;
        state.shadowColor = s->EffectColor();
        state.shadowDistance = s->EffectDistance();
        state.shadowUseGraphicAlpha = s->UseGraphicAlpha();
    }
    return state;
}

void ZorvanText::EnsureRendererEffects(bool needOutline, bool needShadow) {
    engine::Node* child = renderNode.Get();
    if (!child) return;
    if (needOutline && !renderOutlineEffect.Get()) {
        auto* outline = child->AddComponent<engine::Outline>();
        // Added disabled, so apply sees a difference when it enables the effect and reports the
        // write.
        outline->SetEnabled(false);
        renderOutlineEffect = outline;
    }
    if (needShadow && !renderShadowEffect.Get()) {
        auto* shadow = child->AddComponent<engine::Shadow>();
        shadow->SetEnabled(false);
        renderShadowEffect = shadow;
    }
}

// Returns whether anything was written, which Sync turns into its changed flag. An unchanged state
// ends the call before any component is touched.
bool ZorvanText::SyncRendererEffects(const EffectState& state) {
    if (effectStateResolved && state.Equals(cachedEffectState)) return false;
    EnsureRendererEffects(state.hasOutline, state.hasShadow);
    bool wrote = false;
    auto apply = [&wrote](engine::Shadow* effect, bool has, Color color, Vector2 distance, bool useAlpha) {
        if (!effect) return;
        if (effect->Enabled() != has) effect->SetEnabled(has), wrote = true;
        // A disabled effect keeps its old colour and distance; they are compared again when it
        // comes back.
        if (!has) return;
        if (!SameColor(effect->EffectColor(), color)) effect->SetEffectColor(color), wrote = true;
        if (!SameVector(effect->EffectDistance(), distance)) effect->SetEffectDistance(distance), wrote = true;
        if (effect->UseGraphicAlpha() != useAlpha) effect->SetUseGraphicAlpha(useAlpha), wrote = true;
    };
    apply(renderOutlineEffect.Get(), state.hasOutline, state.outlineColor, state.outlineDistance,
          state.outlineUseGraphicAlpha);
    apply(renderShadowEffect.Get(), state.hasShadow, state.shadowColor, state.shadowDistance,
          state.shadowUseGraphicAlpha);
    cachedEffectState = state;
    effectStateResolved = true;
    return wrote;
}

// Switches off every Shadow and Outline recorded on the label, provided at least one of them is
// mirrored on the child. With nothing to mirror, as when convertEffects is off, the label gets its
// own effects back.
void ZorvanText::SuppressNativeEffects(const EffectState& effectState) {
    if (!effectState.hasOutline && !effectState.hasShadow) {
        RestoreNativeEffects();
        return;
    }
    for (size_t i = 0; i < nativeEffects.size(); ++i) {
        engine::Shadow* effect = nativeEffects[i].Get();
        // Marks just the effects that were on. One that was already off stays unmarked, so the
        // restore will not enable it. A repeated call catches an effect enabled since the last
        // sync.
        if (effect && effect->Enabled()) {
            effect->SetEnabled(false);
            nativeEffectsChanged[i] = true;
        }
    }
    nativeEffectsSuppressed = true;
}

void ZorvanText::RestoreNativeEffects() {
    if (!nativeEffectsSuppressed || nativeEffects.empty()) return;
    for (size_t i = 0; i < nativeEffects.size(); ++i) {
        if (engine::Shadow* effect = nativeEffects[i].Get(); effect && nativeEffectsChanged[i])
            effect->SetEnabled(true);
        nativeEffectsChanged[i] = false;
    }
    nativeEffectsSuppressed = false;
}

// Hiding the source.

void ZorvanText::HideSourceGraphic() {
    engine::Text* src = source.Get();
    if (!src) return;
    engine::CanvasRenderer& cr = src->GetCanvasRenderer();
    // The alpha has to be recorded before it is set to zero, and only once per hiding; a second
    // capture would record the zero.
    if (!sourceAlphaCaptured) {
        sourceAlphaBeforeHide = cr.GetAlpha();
        sourceAlphaCaptured = true;
    }
    if (!sourceAlphaHidden) {
        cr.SetAlpha(0);
        sourceAlphaHidden = true;
    }
    if (!sourceCullCaptured) {
        sourceCullWasEnabled = cr.Cull();
        sourceCullCaptured = true;
    }
    // Checked on each sync, unlike the alpha, so a source that has been unculled in the meantime
    // is culled again.
    if (!cr.Cull()) {
        cr.SetCull(true);
        src->OnCullingChanged();
    }
}

void ZorvanText::RestoreSourceGraphic() {
    if (engine::Text* src = source.Get()) {
        engine::CanvasRenderer& cr = src->GetCanvasRenderer();
        // Only what was recorded: a label never hidden keeps the alpha and cull it has.
        if (sourceAlphaCaptured) cr.SetAlpha(sourceAlphaBeforeHide);
        if (sourceCullCaptured) {
            cr.SetCull(sourceCullWasEnabled);
            src->OnCullingChanged();
        }
    }
    // Clearing the flags makes the next hiding capture fresh values.
    sourceAlphaHidden = sourceAlphaCaptured = sourceCullCaptured = false;
}

// Lifecycle.

void ZorvanText::Awake() {
    CacheNativeEffects();
    EnsureRenderText();
}

void ZorvanText::OnEnable() {
    poolSuspended = false;
    CacheNativeEffects();
    EnsureRenderText();
    if (ZorvanTextRenderer* child = renderText.Get()) child->GetCanvasRenderer().SetCull(false);
    // Registered before the sync; whatever the sync itself dirties is ignored through the syncing
    // flag.
    RegisterSourceCallbacks();
    MarkSyncDirty();
    Sync(true);
}

void ZorvanText::OnDisable() {
    poolSuspended = true;
    // Removed first, so changes made by the two restores below no longer raise requests here.
    UnregisterSourceCallbacks();
    RestoreNativeEffects();
    RestoreSourceGraphic();
    if (ZorvanTextRenderer* child = renderText.Get()) {
        child->GetCanvasRenderer().SetCull(false);
        // The label's node may stay active when just this component is disabled, and the child
        // would then draw over the restored source.
        child->SetEnabled(false);
    }
}

void ZorvanText::OnDestroy() {
    UnregisterSourceCallbacks();
    RestoreNativeEffects();
    RestoreSourceGraphic();
    // The child is a node of its own and would outlive this component if only the component were
    // removed.
    if (engine::Node* child = renderNode.Get()) engine::Destroy(child);
}

// Gathers the requests of a frame into a single sync. Scale and the source's enabled flag are
// polled here, compared with the values seen last.
void ZorvanText::LateUpdate() {
    if (poolSuspended || !source.Get()) return;
    if (trackScaleChanges) {
        const Vector3 scale = GetNode()->LossyScale();
        if (!lastLossyScaleCaptured || !Approximately(scale, lastLossyScale)) {
            lastLossyScale = scale;
            lastLossyScaleCaptured = true;
            MarkSyncDirty();
        }
    }
    const bool enabled = source->Enabled();
    if (enabled != lastSourceEnabled) {
        lastSourceEnabled = enabled;
        MarkSyncDirty();
    }
    if (syncRequested) Sync(false);
}

void ZorvanText::OnTransformParentChanged() {
    renderRectNeedsSync = true;
    // A new parent can change the overall scale, so the baseline is taken anew and the scale under
    // that parent counts as zoom 1.
    initialScaleCaptured = false;
    MarkSyncDirty();
}

void ZorvanText::OnValidate() {
    ClampSettings();
    MarkSyncDirty();
}

void ZorvanText::VisitFields(engine::FieldVisitor& visitor) {
    visitor.Field("qualityScale", qualityScale);
    visitor.Field("maxQuality", maxQuality);
    visitor.Field("qualityStep", qualityStep);
    visitor.Field("trackScaleChanges", trackScaleChanges);
    visitor.Field("useSdfMaterial", useSdfMaterial);
    visitor.Field("convertEffects", convertEffects);
    visitor.Field("suppressNativeEffectsAfterConversion", suppressNativeEffectsAfterConversion);
    // The visitor can write the fields directly, past the setters, so the ranges are enforced
    // afterwards.
    ClampSettings();
}

}  // namespace zorvan
