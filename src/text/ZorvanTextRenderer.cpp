/*
 * Turns a string, its font and its style settings into UI quads, and answers layout queries about
 * the text's preferred size. Setters compare the new value with the stored one, then mark the
 * cached quads stale and request a redraw; inside a BeginUpdate/EndUpdate pair those requests wait
 * as flags. OnPopulateMesh then takes the cheapest route that still holds: recolour the mesh on
 * screen, re-emit the cached quads, or run a pooled generator again. Preferred sizes come from a
 * separate generator that works at display size, so raster quality does not affect them. Atlas
 * rebuild notices just set a flag, which LateUpdate turns into a redraw request.
 */
#include "src/text/ZorvanTextRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/ui/RectTransform.h"

namespace zorvan {
namespace {

using engine::Mathf::Approximately;

constexpr float MinSize = 0.01f;
// Lower bounds for values used as divisors below; a zero pixels-per-unit or mesh scale would
// otherwise give infinite positions or extents.
constexpr float MinPixelsPerUnit = 0.0001f;
constexpr float MinMeshScale = 0.0001f;

// At least lo; NaN becomes lo as well.
float AtLeast(float v, float lo) { return v >= lo ? v : lo; }

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; values beyond the int range
// saturate instead of overflowing.
int RoundHalfEvenToInt(float v) { return engine::Mathf::SaturateToInt(engine::Mathf::RoundHalfEven(v)); }

// Fill ids handed to meshes, unique in the process (main thread only).
uint64_t lastFillId = 0;

}  // namespace

ZorvanTextRenderer::ZorvanTextRenderer() { cachedGeometry.reserve(64); }

// The members left out of this list take their in-class defaults, so a copy starts with dirty
// geometry, no fill id and an update depth of 0, even when the original is inside a batch. A new
// setting must be added here by hand or copies silently lose it.
ZorvanTextRenderer::ZorvanTextRenderer(const ZorvanTextRenderer& other)
    : MaskableGraphic(other),
      ILayoutElement(other),
      autoQuality(other.autoQuality),
      filterMode(other.filterMode),
      maskMode(other.maskMode),
      readDelay(other.readDelay),
      autoRead(other.autoRead),
      rememberReadPosition(other.rememberReadPosition),
      disableAnimatedText(other.disableAnimatedText),
      forceAnimation(other.forceAnimation),
      removeEmoji(other.removeEmoji),
      breakText(other.breakText),
      insertHyphens(other.insertHyphens),
      m_Text(other.m_Text),
      m_Font(other.m_Font),
      m_Size(other.m_Size),
      m_Quality(other.m_Quality),
      m_Style(other.m_Style),
      m_RichText(other.m_RichText),
      m_Anchor(other.m_Anchor),
      m_AlignByGeometry(other.m_AlignByGeometry),
      m_Alignment(other.m_Alignment),
      m_LineSpacing(other.m_LineSpacing),
      m_UiWrap(other.m_UiWrap),
      m_UiLimit(other.m_UiLimit),
      m_VerticalLimitMode(other.m_VerticalLimitMode),
      m_BestFit(other.m_BestFit),
      m_MinSize(other.m_MinSize),
      m_MaxSize(other.m_MaxSize),
      m_TextMaterial(other.m_TextMaterial),
      m_PixelsPerUnit(other.m_PixelsPerUnit),
      m_SkipLayoutRebuild(other.m_SkipLayoutRebuild) {
    cachedGeometry.reserve(64);
}

ZorvanTextRenderer::~ZorvanTextRenderer() = default;

// Properties.

void ZorvanTextRenderer::Set_text(const std::string* value) {
    // Null counts as the empty string. The conditional yields a temporary, which the const
    // reference keeps alive until the end of the function.
    const std::string& v = value ? *value : std::string();
    if (v == m_Text) return;
    m_Text = v;
    InvalidateText();
}

void ZorvanTextRenderer::SetFont(engine::Font* value) {
    if (m_Font.Get() == value) return;
    // The subscription update takes no font argument, so the new font has to be stored before it
    // is called.
    m_Font = value;
    cachedFontTextureRevision = -1;
    UpdateFontTextureSubscription();
    InvalidateText();
    SetMaterialDirty();
}

void ZorvanTextRenderer::SetSize(float value) {
    // Clamped before the comparison, so 0, negative sizes and NaN all become 0.01, and repeating
    // such a call changes nothing.
    value = AtLeast(value, MinSize);
    if (Approximately(value, m_Size)) return;
    m_Size = value;
    InvalidateText();
}

// Redraws without touching layout: preferred sizes are measured at m_Size, so a new raster size
// leaves them valid.
void ZorvanTextRenderer::SetQuality(int value) {
    value = std::clamp(value, 1, 2048);
    if (value == m_Quality) return;
    m_Quality = value;
    MarkGeometryStale();
    SetVerticesDirty();
}

// Exact comparison suits these enum and bool settings. Each change goes through InvalidateText, so
// both the quads and, unless layout is skipped, the preferred sizes are recomputed.
#define ZORVAN_TEXT_SETTER(Name, Type, field)   \
    void ZorvanTextRenderer::Name(Type value) { \
        if (value == field) return;             \
        field = value;                          \
        InvalidateText();                       \
    }
ZORVAN_TEXT_SETTER(SetStyle, engine::FontStyle, m_Style)
ZORVAN_TEXT_SETTER(SetRichText, bool, m_RichText)
ZORVAN_TEXT_SETTER(SetAnchor, engine::TextAnchor, m_Anchor)
ZORVAN_TEXT_SETTER(SetAlignByGeometry, bool, m_AlignByGeometry)
ZORVAN_TEXT_SETTER(SetAlignment, Alignment, m_Alignment)
ZORVAN_TEXT_SETTER(SetUiWrap, bool, m_UiWrap)
ZORVAN_TEXT_SETTER(SetUiLimit, bool, m_UiLimit)
ZORVAN_TEXT_SETTER(SetVerticalLimitMode, VerticalLimitMode, m_VerticalLimitMode)
ZORVAN_TEXT_SETTER(SetBestFit, BestFitMode, m_BestFit)
#undef ZORVAN_TEXT_SETTER

#define ZORVAN_TEXT_FLOAT_SETTER(Name, field)    \
    void ZorvanTextRenderer::Name(float value) { \
        if (Approximately(value, field)) return; \
        field = value;                           \
        InvalidateText();                        \
    }
ZORVAN_TEXT_FLOAT_SETTER(SetLineSpacing, m_LineSpacing)
ZORVAN_TEXT_FLOAT_SETTER(SetMinSize, m_MinSize)
ZORVAN_TEXT_FLOAT_SETTER(SetMaxSize, m_MaxSize)
#undef ZORVAN_TEXT_FLOAT_SETTER

void ZorvanTextRenderer::SetPixelsPerUnit(float value) {
    value = AtLeast(value, MinPixelsPerUnit);
    if (Approximately(value, m_PixelsPerUnit)) return;
    m_PixelsPerUnit = value;
    InvalidateText();
    if (!m_SkipLayoutRebuild) SetLayoutDirty();
}

// The cached quads stay valid here because BuildSettings does not read the material.
void ZorvanTextRenderer::SetTextMaterial(engine::Material* value) {
    if (m_TextMaterial.Get() == value) return;
    m_TextMaterial = value;
    InstallMaterial(value);
    SetMaterialDirty();
}

void ZorvanTextRenderer::SetSkipLayoutRebuild(bool value) {
    if (value == m_SkipLayoutRebuild) return;
    m_SkipLayoutRebuild = value;
    // Switching skipping off forces both sizes to be measured at the next query. Switching it on
    // clears the flags, so GetPreferredWidth and GetPreferredHeight return their last cached
    // values without measuring.
    preferredWidthDirty = preferredHeightDirty = !value;
}

// Dirty requests and batching.

void ZorvanTextRenderer::EndUpdate(bool rebuild) {
    // An EndUpdate without a matching BeginUpdate is ignored, which keeps the depth from going
    // negative.
    if (updateDepth <= 0) return;
    // Nested calls return here before looking at rebuild, so that argument counts only on the
    // outermost call.
    if (--updateDepth > 0) return;
    // The flags are copied and cleared before anything is sent, so requests from a batch opened in
    // response are not wiped out.
    const bool layout = deferredLayoutDirty, material = deferredMaterialDirty, vertices = deferredVerticesDirty;
    deferredLayoutDirty = deferredMaterialDirty = deferredVerticesDirty = false;
    // Skipping may have been switched on after the layout request was deferred, so it is checked
    // again.
    if (layout && !m_SkipLayoutRebuild) MaskableGraphic::SetLayoutDirty();
    if (material) MaskableGraphic::SetMaterialDirty();
    if (vertices || rebuild) MaskableGraphic::SetVerticesDirty();
}

void ZorvanTextRenderer::SetVerticesDirty() {
    if (updateDepth > 0)
        deferredVerticesDirty = true;
    else
        MaskableGraphic::SetVerticesDirty();
}

void ZorvanTextRenderer::SetMaterialDirty() {
    if (updateDepth > 0)
        deferredMaterialDirty = true;
    else
        MaskableGraphic::SetMaterialDirty();
}

void ZorvanTextRenderer::SetLayoutDirty() {
    // While layout is skipped the request is dropped, not deferred; switching skipping off later
    // does not bring it back.
    if (m_SkipLayoutRebuild) return;
    if (updateDepth > 0)
        deferredLayoutDirty = true;
    else
        MaskableGraphic::SetLayoutDirty();
}

// Makes the next OnPopulateMesh run the generator again but requests no redraw; callers do that
// themselves or leave it to LateUpdate. The old vertices stay in the vector, so its capacity is
// reused.
void ZorvanTextRenderer::MarkGeometryStale() {
    geometryDirty = true;
    cachedGeometryValid = false;
    cachedFontTextureRevision = -1;
}

void ZorvanTextRenderer::InvalidateText() {
    MarkGeometryStale();
    if (!m_SkipLayoutRebuild) {
        // The layout generator outlives a single measurement, so it is told to forget its previous
        // result before the sizes are asked for again.
        if (layoutGenerator) layoutGenerator->Invalidate();
        preferredWidthDirty = preferredHeightDirty = true;
    }
    SetVerticesDirty();
    if (!m_SkipLayoutRebuild) SetLayoutDirty();
}

// For changes that affect the quads but not the measured size; unlike InvalidateText it leaves the
// layout generator and the preferred sizes alone.
void ZorvanTextRenderer::InvalidateVertices() {
    MarkGeometryStale();
    SetVerticesDirty();
}

void ZorvanTextRenderer::Rebuild(bool readAutomatically) {
    (void)readAutomatically;
    MarkGeometryStale();
    if (!m_SkipLayoutRebuild && layoutGenerator) layoutGenerator->Invalidate();
    // SetAllDirty covers layout too, so with layout skipped just the vertices and the material are
    // requested.
    if (m_SkipLayoutRebuild) {
        SetVerticesDirty();
        SetMaterialDirty();
    } else {
        SetAllDirty();
    }
}

// Generation.

engine::Vector2 ZorvanTextRenderer::RectSize() const {
    engine::RectTransform* rt = GetRectTransform();
    return rt ? rt->GetRect().size() : engine::Vector2{};
}

// Lays the text out in raster space: lengths in display units are divided by meshScale, and
// OnPopulateMesh multiplies the resulting positions back. With size 32 and raster size 96 the
// scale is 1/3, so a 300-unit-wide rectangle becomes 900 and best-fit limits of 10 and 40 become
// 30 and 120.
engine::TextGenerationSettings ZorvanTextRenderer::BuildSettings(float meshScale, int rasterSize) const {
    meshScale = AtLeast(meshScale, MinMeshScale);
    engine::Font* f = m_Font.Get();
    const bool dynamic = f && f->Dynamic();
    engine::TextGenerationSettings s;
    s.font = f;
    // White keeps the graphic's own colour out of the cached vertices; it is multiplied in at
    // emission, so a colour change needs no new layout.
    s.color = engine::Color::White();
    // A non-dynamic font gets 0 here and for both best-fit limits; OnPopulateMesh keeps its scale
    // at 1.
    s.fontSize = dynamic ? rasterSize : 0;
    s.lineSpacing = m_LineSpacing;
    s.richText = m_RichText;
    s.scaleFactor = m_PixelsPerUnit;
    s.fontStyle = m_Style;
    s.textAnchor = m_Anchor;
    s.alignByGeometry = m_AlignByGeometry;
    s.resizeTextForBestFit = m_BestFit == BestFitMode::Always;
    // The lower bound of 1 stops a small limit from rounding down to 0.
    s.resizeTextMinSize = dynamic ? std::max(1, RoundHalfEvenToInt(m_MinSize / meshScale)) : 0;
    s.resizeTextMaxSize = dynamic ? std::max(1, RoundHalfEvenToInt(m_MaxSize / meshScale)) : 0;
    s.updateBounds = false;
    s.verticalOverflow = m_UiLimit ? engine::VerticalWrapMode::Truncate : engine::VerticalWrapMode::Overflow;
    s.horizontalOverflow = m_UiWrap ? engine::HorizontalWrapMode::Wrap : engine::HorizontalWrapMode::Overflow;
    s.generationExtents = RectSize() / meshScale;
    if (engine::RectTransform* rt = GetRectTransform()) s.pivot = rt->Pivot();
    s.generateOutOfBounds = false;
    return s;
}

void ZorvanTextRenderer::EmitQuads(engine::MeshBuilder& mesh, const engine::UIVertex* vertices, size_t count,
                                   float factor, engine::Color32 tint) {
    // Quads are assembled in place in the mesh: every redraw moves each vertex once.
    mesh.AddQuads({vertices, count}, [factor, tint](engine::UIVertex v) {
        v.position = v.position * factor;
        v.color = MultiplyColor(v.color, tint);
        return v;
    });
    // Each emission gets a fresh id, remembered with its factor and tint, so ReuseShownMesh can
    // later tell whether the mesh on screen is still this one.
    mesh.SetFillId(++lastFillId);
    shownFillId = lastFillId;
    shownFactor = factor;
    shownTint = tint;
}

bool ZorvanTextRenderer::ReuseShownMesh(engine::MeshBuilder& mesh, size_t count, float factor, engine::Color32 tint) {
    // The mesh on screen is the cache emitted at this factor, untouched since (no effect
    // reworked it): take it back and rewrite only what differs, the colours.
    engine::CanvasRenderer& shown = GetCanvasRenderer();
    // An id of 0 means nothing was emitted yet, and a different id means the mesh on screen is not
    // the last emission. The factor is compared exactly because it is baked into the positions.
    // The target must be empty, which the Clear at the start of OnPopulateMesh provides.
    if (shownFillId == 0 || shown.FillId() != shownFillId || factor != shownFactor || mesh.CurrentVertCount() != 0 ||
        mesh.CurrentIndexCount() != 0 || shown.Vertices().size() != count)
        return false;
    shown.TakeMesh(mesh);
    if (tint != shownTint) {
        if (!cachedColorRunsValid) {
            // Made on the first recolouring of a cache: text mostly has one colour, or a few.
            cachedColorRuns.clear();
            // Merges neighbouring vertices of equal colour: eight white vertices followed by four
            // red ones give the runs 0 to 8 and 8 to 12, with the end exclusive.
            for (size_t i = 0; i < count; ++i) {
                const engine::Color32 c = cachedGeometry[i].color;
                if (cachedColorRuns.empty() || cachedColorRuns.back().color != c)
                    cachedColorRuns.push_back({i, i + 1, c});
                else
                    cachedColorRuns.back().end = i + 1;
            }
            cachedColorRunsValid = true;
        }
        // Colours are computed from the untinted cache, not from the mesh's current ones, so
        // rounding losses do not build up over repeated recolouring.
        for (const ColorRun& run : cachedColorRuns) mesh.SetColors(run.begin, run.end, MultiplyColor(run.color, tint));
        shownTint = tint;
    }
    mesh.SetFillId(++lastFillId);
    shownFillId = lastFillId;
    return true;
}

void ZorvanTextRenderer::OnPopulateMesh(engine::MeshBuilder& mesh) {
    mesh.Clear();
    engine::Font* f = m_Font.Get();
    if (!f || m_Text.empty()) {
        // With nothing to draw the cache is emptied and left invalid, so the generator runs once
        // there is a font and text again.
        cachedGeometry.clear();
        cachedFontTextureRevision = -1;
        geometryDirty = false;
        cachedGeometryValid = false;
        return;
    }
    const float s = AtLeast(m_Size, MinSize);
    int rasterSize = 1;
    float scale = 1;
    if (f->Dynamic()) {
        // The raster size is shared per font, so it can be larger than this renderer's own
        // quality; the scale must come from the returned value.
        rasterSize = ResolveDynamicFontQuality(f, m_Quality);
        scale = s / static_cast<float>(rasterSize);
    } else {
        rasterSize = std::max(1, RoundHalfEvenToInt(s));
    }
    const float meshScale = scale > MinMeshScale ? scale : 1.f;
    // Read before generation and compared again afterwards, which reveals an atlas rebuild caused
    // by the generation itself.
    const int rev = GetFontTextureRevision(f);
    const engine::Color32 tint = engine::Color32::From(GetColor());
    // Takes raster-space positions to local units: size 32 at raster size 96 with 2 pixels per
    // unit gives 1/3 / 2 = 1/6.
    const float factor = meshScale / AtLeast(m_PixelsPerUnit, MinPixelsPerUnit);

    // The cache is usable only if nothing marked it stale and the font's atlas revision is still
    // the one it was built with, since the vertices hold texture coordinates into that atlas.
    if (!geometryDirty && cachedGeometryValid && rev == cachedFontTextureRevision) {
        const size_t m = cachedGeometry.size() / 4 * 4;
        if (m >= 4 && !ReuseShownMesh(mesh, m, factor, tint)) EmitQuads(mesh, cachedGeometry.data(), m, factor, tint);
        return;
    }

    // The generator goes back to the pool however the generation ends.
    struct Rented {
        std::unique_ptr<engine::TextGenerator> generator;
        ~Rented() { ReturnTextGenerator(std::move(generator)); }
    } rented{RentTextGenerator(static_cast<int>(std::min<size_t>(m_Text.size(), INT32_MAX)))};
    const engine::TextGenerationSettings settings = BuildSettings(meshScale, rasterSize);
    rented.generator->Populate(m_Text, settings);
    cachedGeometry.clear();
    // The colour runs index into the previous vertices, so they go together with them.
    cachedColorRunsValid = false;
    const auto verts = rented.generator->Vertices();
    const size_t n = verts.size() / 4 * 4;  // a partial quad is dropped
    // Capacity grows to a power of two, for example 512 for 300 vertices, so text that lengthens
    // bit by bit does not reallocate every time.
    if (cachedGeometry.capacity() < n) cachedGeometry.reserve(std::bit_ceil(n));
    cachedGeometry.insert(cachedGeometry.end(), verts.begin(), verts.begin() + static_cast<std::ptrdiff_t>(n));
    EmitQuads(mesh, cachedGeometry.data(), n, factor, tint);

    if (GetFontTextureRevision(f) == rev) {
        cachedFontTextureRevision = rev;
        geometryDirty = false;
        cachedGeometryValid = true;
        deferredFontRebuild = false;
    } else {
        // The atlas was rebuilt during the generation: its texture coordinates are stale.
        cachedFontTextureRevision = -1;
        geometryDirty = true;
        cachedGeometryValid = false;
        // The quads just emitted are withdrawn, so this fill draws nothing; the flag below makes
        // LateUpdate request another one.
        mesh.Clear();
        deferredFontRebuild = true;
    }
}

// Preferred sizes.

float ZorvanTextRenderer::MeasurePreferred(bool width) {
    if (!m_Font.Get() || m_Text.empty()) return 0;
    const int length = static_cast<int>(std::min<size_t>(m_Text.size(), INT32_MAX));
    // Created at the first measurement and kept by this renderer, apart from the pool that
    // OnPopulateMesh rents from.
    if (!layoutGenerator) layoutGenerator = std::make_unique<engine::TextGenerator>(std::max(64, length));
    // A mesh scale of 1 and the rounded font size measure at display size, whatever the quality
    // is.
    engine::TextGenerationSettings s = BuildSettings(1, std::max(1, RoundHalfEvenToInt(m_Size)));
    float value = 0;
    if (width) {
        // The preferred width is that of unwrapped text, so both limits are lifted whatever the
        // wrap and limit settings say.
        s.verticalOverflow = engine::VerticalWrapMode::Overflow;
        s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        value = layoutGenerator->GetPreferredWidth(m_Text, s);
    } else {
        value = layoutGenerator->GetPreferredHeight(m_Text, s);  // wrapping at the rectangle's width
    }
    // Converts pixels to layout units: 200 measured at 2 pixels per unit gives 100.
    return value / AtLeast(m_PixelsPerUnit, MinPixelsPerUnit);
}

float ZorvanTextRenderer::GetPreferredWidth() {
    // Measured on demand and kept until a change sets the flag again, so repeated layout queries
    // cost nothing.
    if (preferredWidthDirty) {
        cachedPreferredWidth = MeasurePreferred(true);
        preferredWidthDirty = false;
    }
    return cachedPreferredWidth;
}

float ZorvanTextRenderer::GetPreferredHeight() {
    if (preferredHeightDirty) {
        cachedPreferredHeight = MeasurePreferred(false);
        preferredHeightDirty = false;
    }
    return cachedPreferredHeight;
}

// The layout system sees 0 while skipping, whereas a direct call to GetPreferredWidth still
// returns the cached value.
float ZorvanTextRenderer::PreferredWidth() { return m_SkipLayoutRebuild ? 0.f : GetPreferredWidth(); }

float ZorvanTextRenderer::PreferredHeight() { return m_SkipLayoutRebuild ? 0.f : GetPreferredHeight(); }

engine::Texture2D* ZorvanTextRenderer::MainTexture() const {
    // A text material without a texture falls through to the font's material.
    if (engine::Material* m = m_TextMaterial.Get())
        if (engine::Texture2D* t = m->MainTexture()) return t;
    if (engine::Font* f = m_Font.Get())
        if (engine::Material* m = f->GetMaterial()) return m->MainTexture();
    return nullptr;
}

// Font atlas notices and lifecycle.

void ZorvanTextRenderer::OnFontTextureRebuilt(engine::Font* rebuiltFont) {
    // Notices about other fonts are ignored, as this renderer's texture coordinates do not depend
    // on them.
    if (!rebuiltFont || rebuiltFont != m_Font.Get()) return;
    MarkGeometryStale();
    // Setting a flag instead of requesting a redraw here lets several rebuilds in one frame end in
    // a single request from LateUpdate.
    deferredFontRebuild = true;
}

void ZorvanTextRenderer::LateUpdate() {
    // The flag survives while the component is inactive, so the redraw is requested once it is
    // active again.
    if (!deferredFontRebuild || !IsActiveAndEnabled()) return;
    deferredFontRebuild = false;
    SetVerticesDirty();
    SetMaterialDirty();
}

void ZorvanTextRenderer::OnEnable() {
    MaskableGraphic::OnEnable();
    InstallMaterial(m_TextMaterial.Get());
    UpdateFontTextureSubscription();
    SetAllDirty();
}

void ZorvanTextRenderer::OnDisable() {
    UpdateFontTextureSubscription();
    MaskableGraphic::OnDisable();
}

void ZorvanTextRenderer::OnDestroy() {
    UpdateFontTextureSubscription();
    // The layout generator is owned here and not pooled, so it is disposed before its pointer is
    // released.
    if (layoutGenerator) layoutGenerator->Dispose();
    layoutGenerator.reset();
    cachedGeometry.clear();
    cachedGeometryValid = false;
    cachedFontTextureRevision = -1;
    MaskableGraphic::OnDestroy();
}

void ZorvanTextRenderer::OnRectTransformDimensionsChange() {
    // This flag alone is enough to defeat the cache test in OnPopulateMesh; the quads were laid
    // out for the old extents.
    geometryDirty = true;
    if (!m_SkipLayoutRebuild) {
        // With wrapping on, the preferred height depends on the rectangle's width, so a resize
        // makes it outdated as well.
        preferredWidthDirty = preferredHeightDirty = true;
        if (layoutGenerator) layoutGenerator->Invalidate();
    }
    MaskableGraphic::OnRectTransformDimensionsChange();
}

}  // namespace zorvan
