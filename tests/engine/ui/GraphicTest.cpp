/*
 * Checks how canvases size themselves to the screen, when graphics rebuild their meshes, and what
 * fills, group alpha and copying do to them. A test creates a graphic under the fixture's canvas,
 * changes a property and calls Step, since meshes are rebuilt during the frame and not in the
 * setter. The result is then read from the canvas renderer as vertex colours or as the summed area
 * of its triangles. The screen resolution is shared by the whole program, so the fixture resets it
 * around every test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class GraphicTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Screen::Reset();
        canvasNode = Node::Create("Canvas");
        canvasNode->AddComponent<RectTransform>();
        canvas = canvasNode->AddComponent<Canvas>();
    }
    // A test may have changed the resolution, and without this reset later tests would start with
    // the wrong screen size. It comes after the player has been torn down.
    void TearDown() override {
        PlayerFixture::TearDown();
        Screen::Reset();
    }

    template <typename T>
    T* MakeGraphic(Vector2 size) {
        // The node is created under the canvas and given its size before the graphic is added, so
        // the first rebuild already sees the final rectangle.
        Node* n = Node::Create("graphic", canvasNode);
        n->AddComponent<RectTransform>()->SetSizeDelta(size);
        return n->AddComponent<T>();
    }

    Node* canvasNode = nullptr;
    Canvas* canvas = nullptr;
};

// Area covered by the triangles of a mesh.
float Area(const CanvasRenderer& r) {
    // Each triangle adds half the absolute cross product of two edges, so winding does not matter
    // and z is ignored. A 100 x 50 quad gives 2500 + 2500 = 5000. Overlapping triangles count
    // twice, so a mesh that covers itself shows up as too large an area. No indices give 0.
    const auto& v = r.Vertices();
    const auto& idx = r.Indices();
    float area = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vector3 a = v[idx[i]].position, b = v[idx[i + 1]].position, c = v[idx[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

}  // namespace

TEST_F(GraphicTest, OverlayCanvasCoversTheScreen) {
    auto* rt = canvasNode->GetComponent<RectTransform>();
    EXPECT_EQ(rt->GetRect().size(), Vector2(1080, 1920));
    EXPECT_EQ(canvasNode->Position(), Vector3(540, 960, 0));
    // The canvas follows the new resolution without a Step. With the scale factor 2 set below, its
    // rectangle shrinks to 800 / 2 by 600 / 2.
    Screen::SetResolution(800, 600);
    EXPECT_EQ(rt->GetRect().size(), Vector2(800, 600));
    // A UI world position is a screen pixel: the lower-left corner sits at the origin.
    auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 0, 1e-3f);
    EXPECT_NEAR(corners[0].y, 0, 1e-3f);
    canvas->SetScaleFactor(2);
    EXPECT_EQ(rt->GetRect().size(), Vector2(400, 300));
    EXPECT_THROW(canvas->SetRenderMode(RenderMode(9)), std::invalid_argument);
    EXPECT_THROW(Screen::SetResolution(0, 10), std::invalid_argument);

    Node* nested = Node::Create("nested", canvasNode);
    nested->AddComponent<RectTransform>();
    auto* inner = nested->AddComponent<Canvas>();
    // A canvas below another one is not a root and reports the outermost canvas as its root.
    EXPECT_FALSE(inner->IsRootCanvas());
    EXPECT_EQ(inner->RootCanvas(), canvas);
}

TEST_F(GraphicTest, DirtyRequestsAreServedOncePerFrame) {
    auto* image = MakeGraphic<Image>({100, 50});
    int vertexNotices = 0;
    image->DirtyVerticesCallbacks().Add([&] { ++vertexNotices; });
    Step();
    EXPECT_FALSE(image->IsVerticesDirty());
    EXPECT_EQ(image->GetCanvasRenderer().Vertices().size(), 4u);
    EXPECT_FLOAT_EQ(Area(image->GetCanvasRenderer()), 5000);

    image->SetColor({1, 0, 0, 0.5f});
    image->SetColor({1, 0, 0, 0.5f});  // unchanged: no request
    // The callback fires when a rebuild is requested, not when it is carried out. One notice
    // therefore stands for the first SetColor alone; the repeated colour adds none. The mesh keeps
    // its old colour until the next Step.
    EXPECT_EQ(vertexNotices, 1);
    EXPECT_TRUE(image->IsVerticesDirty());
    Step();
    // An alpha of 0.5 becomes 127.5 on the byte scale and is rounded up to 128.
    EXPECT_EQ(image->GetCanvasRenderer().Vertices()[0].color, Color32(255, 0, 0, 128));

    // A disabled graphic drops requests; re-enabling rebuilds it.
    image->SetEnabled(false);
    image->SetColor({0, 1, 0, 1});
    // The colour itself is stored while the graphic is disabled; only the rebuild request is
    // dropped. Enabling must request one, or the old red would remain.
    EXPECT_FALSE(image->IsVerticesDirty());
    image->SetEnabled(true);
    Step();
    EXPECT_EQ(image->GetCanvasRenderer().Vertices()[0].color, Color32(0, 255, 0, 255));

    // Resizing the rectangle rebuilds the mesh.
    image->GetRectTransform()->SetSizeDelta({10, 10});
    Step();
    EXPECT_FLOAT_EQ(Area(image->GetCanvasRenderer()), 100);
}

TEST_F(GraphicTest, FilledImageCoversItsFillAmount) {
    auto* image = MakeGraphic<Image>({200, 100});
    image->SetType(Image::Type::Filled);
    // The box covers 200 x 100 = 20000, so a straight fill of 0.25 gives 5000. Radial fills sweep
    // an angle, so amount and area need not be proportional: in the diagonal case the amount is
    // about 0.705, yet it covers exactly half.
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        float area;
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, true, 0.25f, 5000},
        {Image::FillMethod::Horizontal, 1, true, 0.5f, 10000},
        {Image::FillMethod::Vertical, 1, true, 0.1f, 2000},
        {Image::FillMethod::Radial360, 0, true, 0.5f, 10000},
        {Image::FillMethod::Radial360, 2, false, 0.25f, 5000},
        {Image::FillMethod::Radial360, 1, true, 1.f, 20000},
        {Image::FillMethod::Radial180, 0, true, 0.5f, 10000},
        {Image::FillMethod::Radial180, 3, false, 1.f, 20000},
        {Image::FillMethod::Radial90, 0, true, 1.f, 20000},
        // The diagonal of a 200 x 100 box from the lower-left corner splits it in half.
        {Image::FillMethod::Radial90, 0, true, float(1 - std::atan2(100.0, 200.0) / (M_PI / 2)), 10000},
        {Image::FillMethod::Radial360, 0, true, 0.f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.method) << " origin " << c.origin << " amount " << c.amount);
        // Valid origins depend on the method, so the method is set before the origin. Radial360
        // takes origin 2, which Horizontal refuses below.
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        // Requests a rebuild in every case, so the measured mesh does not depend on which setters
        // saw a change.
        image->SetVerticesDirty();
        Step();
        EXPECT_NEAR(Area(image->GetCanvasRenderer()), c.area, 1.f);
    }
    // Out-of-range amounts are clamped to 0 and 1, while NaN is refused.
    image->SetFillAmount(1.7f);
    EXPECT_EQ(image->FillAmount(), 1.f);
    image->SetFillAmount(-2.f);
    EXPECT_EQ(image->FillAmount(), 0.f);
    EXPECT_THROW(image->SetFillAmount(NAN), std::invalid_argument);
    image->SetFillMethod(Image::FillMethod::Horizontal);
    EXPECT_THROW(image->SetFillOrigin(2), std::invalid_argument);
    EXPECT_THROW(image->SetFillMethod(Image::FillMethod(5)), std::invalid_argument);
}

TEST_F(GraphicTest, GroupAlphaAndLabelSettings) {
    auto* group = canvasNode->AddComponent<CanvasGroup>();
    group->SetAlpha(1.5f);
    EXPECT_EQ(group->Alpha(), 1.f);
    group->SetAlpha(0.5f);
    auto* text = MakeGraphic<Text>({100, 30});
    auto* innerGroup = text->GetNode()->AddComponent<CanvasGroup>();
    innerGroup->SetAlpha(0.5f);
    // Nested groups multiply: 0.5 x 0.5 = 0.25. Once the inner group ignores its parents, only its
    // own 0.5 counts.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*text->GetNode()), 0.25f);
    innerGroup->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*text->GetNode()), 0.5f);
    EXPECT_THROW(group->SetAlpha(NAN), std::invalid_argument);

    // This frame serves the requests left from creation, so the dirty flags checked next come from
    // SetText.
    Step();
    text->SetText("正在检查更新");
    EXPECT_TRUE(text->IsLayoutDirty());
    EXPECT_TRUE(text->IsVerticesDirty());
    EXPECT_THROW(text->SetAlignment(TextAnchor(9)), std::invalid_argument);
    EXPECT_THROW(text->SetFontSize(-1), std::invalid_argument);
    canvas->SetScaleFactor(1.5f);
    EXPECT_FLOAT_EQ(text->PixelsPerUnit(), 1.5f);
}

TEST_F(GraphicTest, InstantiateCopiesSettingsNotState) {
    auto* image = MakeGraphic<Image>({20, 20});
    image->SetColor({0.2f, 0.4f, 0.6f, 1});
    image->SetType(Image::Type::Filled);
    image->SetFillAmount(0.3f);
    Node* copy = Instantiate(*image->GetNode(), canvasNode);
    auto* img = copy->GetComponent<Image>();
    ASSERT_NE(img, nullptr);
    // The values are compared exactly, because a copy must carry over the stored settings without
    // recomputing them.
    EXPECT_EQ(img->GetColor(), image->GetColor());
    EXPECT_EQ(img->FillAmount(), 0.3f);
    EXPECT_EQ(img->GetType(), Image::Type::Filled);
    EXPECT_EQ(copy->GetComponent<RectTransform>()->SizeDelta(), Vector2(20, 20));
}
