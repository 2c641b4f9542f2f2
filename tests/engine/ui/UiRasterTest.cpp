#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/render2d/Sprite.h"
#include "engine/render2d/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiRaster.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/picture/PictureCompare.h"

using namespace zorvan::engine;
using zorvan::test::MatchesReference;

namespace {

constexpr int Side = 64;
const Color32 Black{0, 0, 0, 255};

// A graphic whose mesh the test spells out, in the node's local space.
class MeshGraphic final : public MaskableGraphic {
public:
    std::vector<UIVertex> vertices;
    std::vector<int> triangles;
    Texture2D* texture = nullptr;

    Texture2D* MainTexture() const override { return texture; }
    void AddVertex(float x, float y, Color32 color = {255, 255, 255, 255}, float u = 0, float v = 0) {
        UIVertex vertex;
        vertex.position = {x, y, 0};
        vertex.color = color;
        vertex.uv0 = {u, v, 0, 0};
        vertices.push_back(vertex);
    }

protected:
    void OnPopulateMesh(MeshBuilder& mesh) override {
        for (const UIVertex& v : vertices) mesh.AddVert(v);
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) mesh.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
    }
};

class UiRasterTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Screen::SetResolution(Side, Side);
        canvasNode = MakeCanvas("Canvas");
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        Screen::Reset();
    }

    Node* MakeCanvas(const char* name, int sortingOrder = 0) {
        Node* node = Node::Create(name);
        node->AddComponent<RectTransform>();
        node->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
        return node;
    }

    // A node whose rectangle spans [x0, x1] x [y0, y1] in screen pixels (y up), pivot at its
    // lower-left corner, so local mesh positions are offsets from (x0, y0).
    Node* MakeRect(Node* parent, float x0, float y0, float x1, float y1) {
        Node* node = Node::Create("rect", parent);
        auto* rt = node->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({x1 - x0, y1 - y0});
        rt->SetAnchoredPosition({x0, y0});
        return node;
    }

    Image* MakeImage(Node* parent, float x0, float y0, float x1, float y1, Color color) {
        auto* image = MakeRect(parent, x0, y0, x1, y1)->AddComponent<Image>();
        image->SetColor(color);
        return image;
    }

    MeshGraphic* MakeQuadMesh(Node* parent, float x0, float y0, float x1, float y1, Color32 color) {
        auto* mesh = MakeRect(parent, x0, y0, x1, y1)->AddComponent<MeshGraphic>();
        const float w = x1 - x0, h = y1 - y0;
        mesh->AddVertex(0, 0, color, 0, 0);
        mesh->AddVertex(0, h, color, 0, 1);
        mesh->AddVertex(w, h, color, 1, 1);
        mesh->AddVertex(w, 0, color, 1, 0);
        mesh->triangles = {0, 1, 2, 2, 3, 0};
        mesh->SetVerticesDirty();
        return mesh;
    }

    RasterImage Render() {
        Step();
        UiRaster raster(Side, Side);
        raster.Clear(Black);
        raster.DrawScenes();
        lastStats = raster.GetStats();
        return raster.Picture();
    }

    // Pixels (x, row from the top) that differ from the background.
    static int CountNot(const RasterImage& picture, Color32 background) {
        int n = 0;
        for (Color32 c : picture.Pixels()) n += c != background;
        return n;
    }

    Node* canvasNode = nullptr;
    UiRaster::Stats lastStats;
};

// A pixel's centre in screen space (y up) from its column and its row from the top.
float CentreX(int x) { return static_cast<float>(x) + 0.5f; }
float CentreY(int row) { return static_cast<float>(Side - row) - 0.5f; }

}  // namespace

TEST_F(UiRasterTest, QuadCoversExactlyThePixelCentresInsideIt) {
    // Edges through pixel centres count on the left and bottom, not on the right and top, so
    // rectangles that tile the plane cover each pixel once.
    struct Case {
        float x0, y0, x1, y1;
    } cases[] = {
        {8, 8, 16, 12},           // on pixel corners
        {8.5f, 8.5f, 16.5f, 12.5f},  // edges through centres
        {2.4f, 3.4f, 2.6f, 3.6f},    // a sliver around one centre
        {2.6f, 3.6f, 3.4f, 4.4f},    // between centres: nothing
        {-10, -10, 5.2f, 70},        // clipped at the picture's edges
        {60.1f, 0.49f, 80, 0.51f},   // a thin row of centres
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        Node* rect = MakeRect(canvasNode, c.x0, c.y0, c.x1, c.y1);
        rect->AddComponent<Image>()->SetColor({1, 1, 1, 1});
        const RasterImage picture = Render();
        int wrong = 0;
        for (int row = 0; row < Side; ++row)
            for (int x = 0; x < Side; ++x) {
                const bool inside = CentreX(x) >= c.x0 && CentreX(x) < c.x1 && CentreY(row) >= c.y0 && CentreY(row) < c.y1;
                wrong += (picture.At(x, row) == Color32{255, 255, 255, 255}) != inside;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(lastStats.pixels, static_cast<uint64_t>(CountNot(picture, Black)));
        DestroyImmediate(rect);
    }
}

TEST_F(UiRasterTest, PositionsGoThroughTheCanvasScaleAndNodeTransforms) {
    // A scale factor of 2: the canvas is 32 units across, each unit two pixels.
    canvasNode->GetComponent<Canvas>()->SetScaleFactor(2);
    Node* square = Node::Create("square", canvasNode);
    square->AddComponent<RectTransform>()->SetSizeDelta({8, 8});  // centred
    square->AddComponent<Image>();
    RasterImage picture = Render();
    EXPECT_EQ(CountNot(picture, Black), 16 * 16);
    EXPECT_NE(picture.At(24, 24), Black);
    EXPECT_EQ(picture.At(23, 24), Black);
    EXPECT_NE(picture.At(39, 39), Black);
    EXPECT_EQ(picture.At(40, 39), Black);

    // Turned a quarter about its centre, an 8 x 2 unit bar stands 4 pixels wide, 16 tall.
    square->GetComponent<RectTransform>()->SetSizeDelta({8, 2});
    square->SetLocalEulerAngles({0, 0, 90});
    picture = Render();
    EXPECT_EQ(CountNot(picture, Black), 4 * 16);
    EXPECT_NE(picture.At(30, 24), Black);
    EXPECT_NE(picture.At(33, 39), Black);
    EXPECT_EQ(picture.At(29, 32), Black);
    EXPECT_EQ(picture.At(34, 32), Black);
}

TEST_F(UiRasterTest, SharedEdgesLeaveNeitherGapNorDoubleBlend) {
    // A fan of half-transparent triangles: every pixel is covered by at most one, and every
    // pixel well inside the polygon by exactly one.
    auto* fan = MakeRect(canvasNode, 0, 0, Side, Side)->AddComponent<MeshGraphic>();
    const Color32 halfRed{255, 0, 0, 128};
    const float cx = 31.5f, cy = 32.5f, radius = 27;  // the centre sits on a pixel centre
    constexpr int Spokes = 13;
    fan->AddVertex(cx, cy, halfRed);
    for (int i = 0; i < Spokes; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / Spokes + 0.3f;
        fan->AddVertex(cx + radius * std::cos(angle), cy + radius * std::sin(angle), halfRed);
    }
    for (int i = 0; i < Spokes; ++i) fan->triangles.insert(fan->triangles.end(), {0, 1 + i, 1 + (i + 1) % Spokes});
    // A square whose diagonal runs through pixel centres, split along it, wound both ways.
    auto* square = MakeRect(canvasNode, 0, 0, 8, 8)->AddComponent<MeshGraphic>();
    square->AddVertex(0, 0, halfRed);
    square->AddVertex(8, 0, halfRed);
    square->AddVertex(8, 8, halfRed);
    square->AddVertex(0, 8, halfRed);
    square->triangles = {0, 1, 2, 0, 3, 2};
    fan->SetVerticesDirty();
    square->SetVerticesDirty();

    const RasterImage picture = Render();
    const Color32 expected{128, 0, 0, 255};  // half red over opaque black, once
    int coveredInFan = 0, holes = 0, other = 0;
    for (int row = 0; row < Side; ++row)
        for (int x = 0; x < Side; ++x) {
            const Color32 c = picture.At(x, row);
            if (c != Black && c != expected) ++other;
            const float dx = CentreX(x) - cx, dy = CentreY(row) - cy;
            // The inscribed circle of the 13-gon has radius r cos(pi/13); one pixel less is safely inside.
            if (std::hypot(dx, dy) < radius * std::cos(3.14159265f / Spokes) - 1) {
                ++coveredInFan;
                holes += c != expected;
            }
        }
    EXPECT_EQ(other, 0) << "a pixel blended twice (or wrongly)";
    EXPECT_EQ(holes, 0) << "of " << coveredInFan << " pixels inside the fan";
    for (int row = Side - 8; row < Side; ++row)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(picture.At(x, row), expected) << x << "," << row;
}

TEST_F(UiRasterTest, ColouredQuadsSpritesAndAlphaTextures) {
    // Solid and vertex-coloured quads.
    MakeImage(canvasNode, 2, 34, 30, 62, {0.2f, 0.6f, 1.f, 1.f});
    auto* gradient = MakeQuadMesh(canvasNode, 34, 34, 62, 62, {});
    gradient->vertices[0].color = {255, 0, 0, 255};
    gradient->vertices[1].color = {0, 255, 0, 255};
    gradient->vertices[2].color = {0, 0, 255, 255};
    gradient->vertices[3].color = {255, 255, 255, 255};

    // An RGBA sprite: the lower-right 2x2 of a 4x4 texture, magnified bilinearly and tinted.
    Texture2D checker(4, 4, "checker");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            checker.SetPixel32(x, y, (x + y) % 2 ? Color32{255, 255, 0, 255} : Color32{0, 128, 255, 160});
    checker.Apply();
    auto sprite = Sprite::Create(&checker, Rect(2, 0, 2, 2), {0.5f, 0.5f});
    Image* spriteImage = MakeImage(canvasNode, 2, 2, 30, 30, {1, 1, 1, 1});
    spriteImage->SetSprite(sprite.get());

    // An Alpha8 texture, as glyph atlases are: white with that coverage, times the colour.
    Texture2D coverage(16, 16, "coverage", TextureFormat::Alpha8);
    auto bytes = coverage.MutableData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 7.5f, static_cast<float>(y) - 7.5f);
            bytes[static_cast<size_t>(y * 16 + x)] = static_cast<uint8_t>(std::clamp(7.f - d, 0.f, 1.f) * 255);
        }
    coverage.Apply();
    MeshGraphic* glyph = MakeQuadMesh(canvasNode, 34, 2, 62, 30, {255, 160, 32, 255});
    glyph->texture = &coverage;

    const RasterImage picture = Render();
    EXPECT_TRUE(MatchesReference(picture, "pictures/quads-sprite-alpha8.png"));
    EXPECT_EQ(lastStats.graphics, 4u);
    EXPECT_EQ(spriteImage->MainTexture(), &checker);
    // Outside the disc the glyph quad leaves the background alone.
    EXPECT_EQ(picture.At(35, Side - 3), Black);
}

TEST_F(UiRasterTest, FillAmountsDrawThePartTheyCover) {
    struct Case {
        float x0, y0;
        Image::FillMethod method;
        int origin;
        float amount;
    } cases[] = {
        {2, 34, Image::FillMethod::Horizontal, 0, 0.5f},
        {34, 34, Image::FillMethod::Vertical, 1, 0.25f},
        {2, 2, Image::FillMethod::Radial360, 0, 0.6f},
        {34, 2, Image::FillMethod::Radial90, 0, 0.3f},
    };
    for (const Case& c : cases) {
        Image* image = MakeImage(canvasNode, c.x0, c.y0, c.x0 + 28, c.y0 + 28, {0.9f, 0.7f, 0.2f, 1});
        image->SetType(Image::Type::Filled);
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
    }
    const RasterImage picture = Render();
    EXPECT_TRUE(MatchesReference(picture, "pictures/fill-amounts.png"));
    // Half of a horizontal fill: 14 of 28 columns, all 28 rows.
    int covered = 0;
    for (int row = Side - 62; row < Side - 34; ++row)
        for (int x = 2; x < 30; ++x) covered += picture.At(x, row) != Black;
    EXPECT_EQ(covered, 14 * 28);
}

TEST_F(UiRasterTest, LayeringFollowsHierarchyGroupsAndCanvasOrder) {
    // Siblings: the later one is drawn over the earlier.
    MakeImage(canvasNode, 4, 36, 28, 60, {1, 0, 0, 1});
    MakeImage(canvasNode, 16, 24, 40, 48, {0, 0, 1, 0.5f});
    // A group at half alpha over a subtree, and a renderer's own alpha beneath it.
    Node* group = MakeRect(canvasNode, 0, 0, Side, Side);
    group->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    MakeImage(group, 36, 4, 60, 28, {0, 1, 0, 1});
    Image* faint = MakeImage(group, 44, 12, 52, 20, {1, 1, 1, 1});
    // A second canvas made first but sorted above the first one.
    Node* top = MakeCanvas("Top", 5);
    top->SetSiblingIndex(0);
    MakeImage(top, 8, 8, 24, 24, {1, 1, 1, 0.75f});
    MakeImage(canvasNode, 12, 12, 20, 20, {1, 0, 1, 1});  // under the top canvas's square
    Step();
    faint->GetCanvasRenderer().SetAlpha(0.5f);

    const RasterImage picture = Render();
    EXPECT_TRUE(MatchesReference(picture, "pictures/layering.png"));
    // Worked out by hand: blue at half over red, green at half (its group) over black, white at
    // a quarter (group times renderer) over that green, white at 0.75 over magenta.
    EXPECT_EQ(picture.At(20, Side - 40), Color32(127, 0, 128, 255));
    EXPECT_EQ(picture.At(38, Side - 6), Color32(0, 128, 0, 255));
    EXPECT_EQ(picture.At(48, Side - 16), Color32(64, 160, 64, 255));
    EXPECT_EQ(picture.At(16, Side - 16), Color32(255, 191, 255, 255));
}

TEST_F(UiRasterTest, CulledInactiveDisabledAndTransparentGraphicsDrawNothing) {
    MakeImage(canvasNode, 10, 10, 50, 50, {0.5f, 0.5f, 0.5f, 1});
    const RasterImage reference = Render();

    // Each red cover is built first, then hidden the way the case says.
    struct Case {
        const char* what;
        std::function<void(Image&)> hide;
        bool underHiddenParent = false;
    } cases[] = {
        {"culled", [](Image& i) { i.GetCanvasRenderer().SetCull(true); }},
        {"inactive", [](Image& i) { i.GetNode()->SetActive(false); }},
        {"disabled", [](Image& i) { i.SetEnabled(false); }},
        {"inactive parent", [](Image& i) { i.GetNode()->Parent()->SetActive(false); }, true},
        {"group alpha 0", [](Image& i) { i.GetNode()->Parent()->AddComponent<CanvasGroup>()->SetAlpha(0); }, true},
        {"renderer alpha 0", [](Image& i) { i.GetCanvasRenderer().SetAlpha(0); }},
        {"canvas disabled", [](Image& i) { i.GetNode()->GetComponent<Canvas>()->SetEnabled(false); }},
        {"nested canvas disabled", [](Image& i) { i.GetNode()->Parent()->AddComponent<Canvas>()->SetEnabled(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* cover = nullptr;
        if (std::string_view(c.what) == "canvas disabled") {
            cover = MakeCanvas("Other")->AddComponent<Image>();
        } else {
            Node* parent = c.underHiddenParent ? MakeRect(canvasNode, 0, 0, Side, Side) : canvasNode;
            cover = MakeImage(parent, 0, 0, Side, Side, {1, 0, 0, 1});
        }
        cover->SetColor({1, 0, 0, 1});
        Step();
        ASSERT_FALSE(cover->GetCanvasRenderer().Indices().empty());
        c.hide(*cover);
        const RasterImage picture = Render();
        EXPECT_TRUE(std::equal(picture.Pixels().begin(), picture.Pixels().end(), reference.Pixels().begin()));
    }
}

TEST_F(UiRasterTest, BrokenMeshesAreDroppedNotDrawn) {
    MeshGraphic* mesh = MakeQuadMesh(canvasNode, 0, 0, 32, 32, {255, 255, 255, 255});
    mesh->vertices[1].position.x = std::nanf("");
    // A second triangle far beyond what the fixed-point edges hold.
    mesh->AddVertex(0, 0);
    mesh->AddVertex(3e7f, 0);
    mesh->AddVertex(0, 10);
    mesh->triangles.insert(mesh->triangles.end(), {4, 5, 6});
    mesh->SetVerticesDirty();
    const RasterImage picture = Render();
    EXPECT_EQ(lastStats.droppedTriangles, 2u);  // the NaN one, the far one; (2, 3, 0) is drawn
    EXPECT_EQ(lastStats.triangles, 1u);
    EXPECT_GT(CountNot(picture, Black), 0);

    // A texture destroyed after the rebuild is drawn as the default white one.
    auto texture = std::make_unique<Texture2D>(2, 2, "gone");
    MeshGraphic* textured = MakeQuadMesh(canvasNode, 40, 40, 60, 60, {255, 255, 255, 255});
    textured->texture = texture.get();
    Step();
    textured->texture = nullptr;
    texture.reset();
    const RasterImage after = Render();
    EXPECT_EQ(after.At(50, Side - 50), Color32(255, 255, 255, 255));
}
