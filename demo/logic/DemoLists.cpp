/*
 * Builds a list screen under a canvas node, plays a fixed touch script against it and logs what
 * the controls show after the gestures. The constructor creates and wires the nodes, queues the
 * touches and records the start time. Tick then compares the time since that start with one due
 * time per step and logs at most one step per call. VisibleItems supplies the numbers for the two
 * list steps, working them out from the scroll offset and the row positions.
 */
#include "demo/logic/DemoLists.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "src/lists/EndlessScroll.h"
#include "src/lists/MultiSelectEventTool.h"

namespace zorvan::demo {

using namespace engine;

namespace {

// Canvas pixels: the list fills the upper part of the screen, the controls sit below it.
constexpr float ListX = 40, ListY = 800, ListW = 1000, ListH = 1000;
// The row spans y 650 to 750, which leaves 50 pixels under the list's lower edge at 800. Controls
// and taps both use these values, so they move together.
constexpr float RowY = 650, RowH = 100;

// When each gesture happens and when its outcome is logged, in seconds after the start.
constexpr double FlingAt = 0.3, FlingShown = 2.0;
// Each outcome is logged before the next gesture begins (3.0 before 3.2, 3.5 before 3.7), so a
// line describes one gesture alone.
constexpr double JumpAt = 2.2, JumpShown = 3.0;
constexpr double ToggleAt = 3.2, ToggleShown = 3.5;
// Opening has no due time of its own: the rows must be open before the tap at 4.3 can hit one, and
// the line at 4.6 covers both taps.
constexpr double OpenAt = 3.7, PickAt = 4.3, PickShown = 4.6;

// Heights cycle through 90, 110 and 130, so the list has to handle uneven rows: item 4 gets 90 + 1
// * 20 = 110.
int ItemHeight(int index) { return 90 + (index % 3) * 20; }

// With anchors and pivot all at (0, 0), x and y are the offset between the lower left corners of
// parent and rectangle. Centre relies on this to aim taps with the same four numbers.
RectTransform* Rect(const std::string& name, Node* parent, float x, float y, float w, float h, bool image = true) {
    Node* node = Node::Create(name, parent);
    auto* rect = node->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({x, y});
    if (image) node->AddComponent<Image>();
    return rect;
}

// A rectangle with an image of that colour: light labels go on darker panels.
Node* Panel(const std::string& name, Node* parent, float x, float y, float w, float h, Color color) {
    Node* node = Rect(name, parent, x, y, w, h)->GetNode();
    node->GetComponent<Image>()->SetColor(color);
    return node;
}

const Color ListColor{0.12f, 0.14f, 0.2f, 1}, ItemColor{0.22f, 0.3f, 0.45f, 1}, ControlColor{0.3f, 0.32f, 0.4f, 1};

// Callers pass the parent's own size, so centring the text in this rectangle centres it on the
// whole control.
Text* Label(Node* parent, const std::string& name, float w, float h, const std::string& text) {
    auto* label = Rect(name, parent, 0, 0, w, h, false)->GetNode()->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(28);
    label->SetAlignment(TextAnchor::MiddleCenter);
    return label;
}

// For the jump button this gives (40 + 150, 650 + 50) = (190, 700).
Vector2 Centre(float x, float y, float w, float h) { return {x + w / 2, y + h / 2}; }

}  // namespace

// The order of creation matters: the footer comes after the list so that it covers the waiting
// rows, and the controls come after the footer so that it does not cover them.
DemoLists::DemoLists(Node& canvas) : root(&canvas) {
    if (!EventSystem::Current()) Node::Create("EventSystem")->AddComponent<EventSystem>();

    // The list: a scroll view whose viewport's first child is the content.
    Node* scrollNode = Panel("list", &canvas, ListX, ListY, ListW, ListH, ListColor);
    listNode = scrollNode;
    auto* scroll = scrollNode->AddComponent<ScrollRect>();
    RectTransform* viewport = Rect("Viewport", scrollNode, 0, 0, ListW, ListH, false);
    RectTransform* content = Rect("Content", viewport->GetNode(), 0, 0, ListW, ListH, false);
    // The content hangs from the viewport's upper edge and stretches across its width, so a size
    // delta of 0 means equally wide. Its anchored y is 0 at the top of the list and grows while
    // scrolling down.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, ListH});
    content->SetAnchoredPosition({0, 0});
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    Node* item = Panel("item", &canvas, 0, 0, ListW, 100, ItemColor);
    Label(item, "Label", ListW, 100, "");
    // The item is only a pattern for the rows, so it is switched off to keep it from showing on
    // the canvas itself.
    item->SetActive(false);
    list = scrollNode->AddComponent<EndlessScroll>();
    list->ItemTemplate = item;
    list->ItemSpacing = 4;
    list->OnHeight = ItemHeight;
    // Finds the text by the child name used in the template above; a view without that child is
    // left as it is.
    list->OnFill = [](int index, Node* view) {
        if (Node* label = view->Find("Label")) label->GetComponent<Text>()->SetText("第 " + std::to_string(index) + " 项");
    };
    // This call passes only the count, so the template, the spacing and both callbacks have to be
    // set before it.
    list->InitData(ItemCount);
    // The panel below the list, over the pooled rows that wait past the viewport's lower edge
    // (nothing in the UI clips them to it).
    Panel("footer", &canvas, 0, 0, ListX * 2 + ListW, ListY, {0.06f, 0.07f, 0.1f, 1})
        ->GetComponent<Image>()
        ->SetRaycastTarget(false);

    // Jump to the end.
    Node* jump = Panel("jump", &canvas, 40, RowY, 300, RowH, {0.8f, 0.42f, 0.2f, 1});
    Label(jump, "Label", 300, RowH, "到底部");
    EventTrigger::Entry click;
    click.eventID = EventTriggerType::PointerClick;
    // The listener captures this local pointer instead of the DemoLists object, so it depends only
    // on the list component staying alive.
    EndlessScroll* scrollList = list;
    click.callback->AddListener([scrollList](PointerEventData&) { scrollList->MoveToSide(EndlessScroll::Direction::Bottom); });
    jump->AddComponent<EventTrigger>()->Triggers().push_back(click);

    // A toggle.
    Node* toggleNode = Panel("toggle", &canvas, 380, RowY, 200, RowH, ControlColor);
    toggle = toggleNode->AddComponent<Toggle>();
    toggle->SetGraphic(Panel("Checkmark", toggleNode, 10, 10, 80, 80, {0.3f, 0.85f, 0.4f, 1})->GetComponent<Graphic>());

    // The multi-select dropdown: its rows go down from just below it.
    Node* ddNode = Panel("dropdown", &canvas, 620, RowY, 400, RowH, ControlColor);
    auto* dd = ddNode->AddComponent<Dropdown>();
    dd->SetCaptionText(Label(ddNode, "Label", 400, RowH, ""));
    // From y -400 with a height of 400, the template ends at the dropdown's lower edge. The item
    // at 300 fills its top 100 pixels, so the first row covers canvas y 550 to 650 and the last
    // tap, at y 600, hits its middle.
    Node* templ = Rect("Template", ddNode, 0, -400, 400, 400, false)->GetNode();
    Node* row = Panel("Item", templ, 0, 300, 400, RowH, ItemColor);
    row->AddComponent<Toggle>();
    dd->SetItemText(Label(row, "Label", 400, RowH, "Toggle"));
    dd->SetTemplate(templ->GetComponent<RectTransform>());
    templ->SetActive(false);
    dd->AddOptions({"全部", "红", "绿", "不选"});
    dropdown = dd;
    multiSelect = ddNode->AddComponent<MultiSelectEventTool>();

    // The finger: a fling up the list, then taps.
    std::vector<TimedTouch> script =
        InputPlayer::Swipe(FlingAt, Centre(ListX, ListY, ListW, ListH) - Vector2{0, 300},
                           Centre(ListX, ListY, ListW, ListH) + Vector2{0, 300}, 0.1, 6);
    auto tap = [&script](double at, Vector2 where) {
        for (const TimedTouch& t : InputPlayer::Tap(at, where)) script.push_back(t);
    };
    tap(JumpAt, Centre(40, RowY, 300, RowH));
    tap(ToggleAt, Centre(380, RowY, 200, RowH));
    tap(OpenAt, Centre(620, RowY, 400, RowH));
    tap(PickAt, Centre(620, RowY - RowH, 400, RowH));  // the first row, "全部"
    finger.Play(std::move(script));
    // Read right after Play, so gesture times and due times count from practically the same
    // moment.
    start = Time::RealtimeSinceStartup();
}

// Measures in distances from the content's top: the anchored y is the scrolled distance and a row
// begins at minus its position. With y at 500 the window is 500 to 1500, so a row at -450 with
// height 90 covers 450 to 540 and counts, although only partly visible.
std::pair<int, int> DemoLists::VisibleItems() const {
    const ScrollRect* scroll = list ? list->Scroll() : nullptr;
    if (!scroll || !list->Content()) return {-1, -1};
    const float top = list->Content()->AnchoredPosition().y, bottom = top + ListH;
    int first = -1, last = -1;
    for (int slot = 0; slot < list->PoolSize(); ++slot) {
        const Node* view = list->View(slot);
        if (!view || !view->ActiveSelf()) continue;
        // The node name must begin with the item's index, because std::stoi throws otherwise.
        const int index = std::stoi(view->Name());
        const float from = -list->PositionOf(index), to = from + static_cast<float>(list->SizeOf(index));
        if (to <= top || from >= bottom) continue;
        // Slots need not be in index order, so both ends are tracked; -1 stands for no row found
        // yet.
        first = first < 0 ? index : std::min(first, index);
        last = std::max(last, index);
    }
    return {first, last};
}

// The check on the list node also protects the raw list pointer, whose component sits on that
// node.
void DemoLists::Tick() {
    if (Done() || !listNode.Alive()) return;
    const double now = Time::RealtimeSinceStartup() - start;
    // Indexed by step, so the order has to match the cases below. After a long frame, overdue
    // steps are logged one per call.
    const double due[Steps] = {FlingShown, JumpShown, ToggleShown, PickShown};
    if (now < due[step]) return;
    switch (step) {
        case 0:
        case 1: {
            const auto [first, last] = VisibleItems();
            Log::Info(fmt::format("[DemoGame] 列表（{0} 项）{1}后显示第 {2} 至第 {3} 项", ItemCount,
                                  step == 0 ? "甩动" : "跳到底部", first, last));
            break;
        }
        case 2:
            // A toggle that no longer exists is reported as off.
            Log::Info(std::string("[DemoGame] 开关：") + (toggle.Alive() && toggle->IsOn() ? "开" : "关"));
            break;
        default: {
            std::string chosen;
            for (const std::string& v : multiSelect->GetSelectedValues()) chosen += (chosen.empty() ? "" : "、") + v;
            Log::Info(fmt::format("[DemoGame] 多选下拉框（标题“{0}”）已选：{1}", MultiSelectEventTool::Caption,
                                  chosen.empty() ? "无" : chosen));
            break;
        }
    }
    ++step;
}

}  // namespace zorvan::demo
