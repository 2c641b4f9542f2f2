/*
 * Shows a long list through a small pool of views that are moved and refilled as the content
 * scrolls. Start or the first Setup runs StartUp, which measures the template and the viewport,
 * sizes the pool and hooks the scroll event; Setup then sizes the content, fills the first items
 * and places the skip objects between them. On scrolling, OnScrollChange turns the content
 * position into an item index and either moves one view across the window or lets FixFastReload
 * lay the window out again. Both paths share arrayCurrent, which maps an item index to its view,
 * and dataVersion, which stops a loop whose fill callback changed the data.
 */
#include "src/lists/InfinityScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "src/lists/RectTransformExtensions.h"

namespace zorvan {

using namespace engine;

namespace {

std::string ItemName(int index) { return "item_" + std::to_string(index); }

}  // namespace

// Copies settings only. The pool, the content link, the scroll token and the init flag start from
// their own defaults, so a copy builds its own views in its own StartUp. OnFill is not carried
// over either.
InfinityScrollView::InfinityScrollView(const InfinityScrollView& other)
    : Component(other),
      ItemTemplate(other.ItemTemplate),
      type(other.type),
      verticalType(other.verticalType),
      horizontalType(other.horizontalType),
      itemGap(other.itemGap),
      firstFixValue(other.firstFixValue),
      locationType(other.locationType),
      overrideX(other.overrideX),
      overrideY(other.overrideY),
      extraContentLength(other.extraContentLength),
      list_skip_Index(other.list_skip_Index),
      list_skip_Object(other.list_skip_Object) {}

// Looks the scroll view up on first use and again if the cached one has died.
ScrollRect* InfinityScrollView::scrollRect() {
    if (!_scroll.Alive()) _scroll = GetComponent<ScrollRect>();
    return _scroll.Get();
}

// Negative, infinite and NaN sizes become 0, since the size later feeds a division and the pool
// count.
void InfinityScrollView::SetItemSize(float value) {
    if (!std::isfinite(value) || value < 0) {
        Log::Warning("InfinityScrollView: item size " + std::to_string(value) + " is not a size; 0 is used");
        value = 0;
    }
    itemSize_ = value;
}

void InfinityScrollView::Start() {
    if (!init) StartUp();
}

void InfinityScrollView::OnDestroy() {
    // The handler captures this, so it must be removed before the component goes away. The cached
    // reference is used directly, as there is nothing to unhook if it was never found.
    if (ScrollRect* s = _scroll.Get()) s->OnValueChanged().Remove(scrollToken);
    scrollToken = 0;
}

void InfinityScrollView::StartUp() {
    // Set before anything else because Setup calls StartUp while init is false, and StartUp ends
    // by calling Setup; setting it later would recurse without end.
    init = true;
    Node* templ = ItemTemplate.Get();
    if (templ) templ->SetActive(false);
    ScrollRect* scroll = scrollRect();
    if (!scroll) {
        Log::Warning("InfinityScrollView: " + GetNode()->Name() + " has no scroll view");
        return;
    }
    scrollToken = scroll->OnValueChanged().Add([this](Vector2 v) { OnScrollChange(v); });
    content = scroll->Content();
    RectTransform* templRect = templ ? templ->GetComponent<RectTransform>() : nullptr;
    if (templRect) SetItemSize(IsVertical() ? RectTransformExtensions::GetHeight(*templRect)
                                            : RectTransformExtensions::GetWidth(*templRect));
    RectTransform* view = scroll->Viewport() ? scroll->Viewport() : GetComponent<RectTransform>();
    const float viewLength = view ? (IsVertical() ? RectTransformExtensions::GetHeight(*view)
                                                  : RectTransformExtensions::GetWidth(*view))
                                  : 0.f;
    if (itemSize() > 0) {
        // One extra view covers the item cut off at each edge while scrolling. A viewport of 500
        // with a step of 120 gives ceil(4.17) + 2 = 7 views.
        itemGenerate = static_cast<int>(std::ceil(viewLength / itemSize())) + 2;
    } else {
        // Items of no length would need a pool without end; keep the default one.
        Log::Warning("InfinityScrollView: the slot step is not positive; the pool keeps " +
                     std::to_string(itemGenerate) + " views");
    }
    Setup();
}

// Pins the view's pivot, and for the reversed directions its anchors too, to the edge the list
// grows from. This has to agree with the signs used in GetLocationAppear.
void InfinityScrollView::Orient(Node& view) const {
    auto* rect = view.GetComponent<RectTransform>();
    if (!rect) return;
    Vector2 pivot = rect->Pivot(), aMin = rect->AnchorMin(), aMax = rect->AnchorMax();
    if (IsVertical()) {
        if (verticalType == VerticalType::BottomToTop) {
            aMin.y = aMax.y = 0;
            pivot.y = 0;
        } else {
            pivot.y = 1;
        }
    } else if (horizontalType == HorizontalType::RigthToLeft) {
        aMin.x = aMax.x = 1;
        pivot.x = 1;
    } else {
        pivot.x = 0;
    }
    rect->SetAnchorMin(aMin);
    rect->SetAnchorMax(aMax);
    rect->SetPivot(pivot);
}

// Only the cross-axis part of the result survives, because GetLocationAppear replaces the part
// along the list. A recycled view therefore keeps its own cross position unless the override is
// chosen.
Vector2 InfinityScrollView::BaseFor(const Node* view) const {
    if (locationType == DetemineLocationType::OverrideLocation) return {overrideX, overrideY};
    return view ? static_cast<Vector2>(view->LocalPosition()) : Vector2{};
}

// Setup lays out from item 0, so InternalReload follows to bring the window to wherever the
// content is scrolled now. A negative count is treated as 0.
void InfinityScrollView::Setup(int numberItem) {
    totalNumberItem = std::max(0, numberItem);
    Setup();
    InternalReload();
}

void InfinityScrollView::Setup() {
    if (!init) {
        StartUp();  // runs Setup itself
        return;
    }
    const uint64_t version = ++dataVersion;
    Node* templ = ItemTemplate.Get();
    if (!templ) {
        Log::Warning("InfinityScrollView: no item template is linked");
        return;
    }
    RectTransform* c = content.Get();
    if (!c) {
        Log::Warning("InfinityScrollView: " + GetNode()->Name() + " has no content to lay items out in");
        return;
    }
    // Skip objects take up whole slots. With a step of 100, 10 items, 2 skips and 50 extra, the
    // length is 50 + 1200 = 1250.
    const float length = extraContentLength +
                         std::trunc(itemSize() * static_cast<float>(list_skip_Index.size() + static_cast<size_t>(totalNumberItem)));
    if (IsVertical()) RectTransformExtensions::SetHeight(*c, std::max(0.f, length));
    else RectTransformExtensions::SetWidth(*c, std::max(0.f, length));
    arrayCurrent.assign(static_cast<size_t>(totalNumberItem), nullptr);
    const bool poolExisted = isInit;
    for (int i = 0; i < itemGenerate && dataVersion == version; ++i) {
        Node* view = nullptr;
        if (!poolExisted) {
            view = Instantiate(*templ, c->GetNode());
            view->SetName(ItemName(i));
            view->SetLocalScale({1, 1, 1});
            listItem.emplace_back(view);
            Orient(*view);
        } else {
            view = i < static_cast<int>(listItem.size()) ? listItem[static_cast<size_t>(i)].Get() : nullptr;
            if (!view) continue;  // destroyed by someone else
        }
        if (i < totalNumberItem) {
            view->SetActive(true);
            Reload(view, i);
            // OnFill may have called Setup again and resized arrayCurrent, so the entry is written
            // only if the version still matches.
            if (dataVersion == version) arrayCurrent[static_cast<size_t>(i)] = view;
        } else if (poolExisted) {
            // Only reused views need hiding; new ones are copied from a template that StartUp
            // switched off.
            view->SetActive(false);
        }
    }
    isInit = true;
    if (dataVersion != version) return;

    int placed = 0;
    for (size_t j = 0; j < list_skip_Object.size() && j < list_skip_Index.size(); ++j) {
        Node* skip = list_skip_Object[j].Get();
        if (!skip) continue;
        // A skip index past the end puts the object right after the last item. Adding placed
        // accounts for the skips before it, so the indices need to be in ascending order: skips at
        // 2 and 5 land in slots 2 and 6.
        const int target = std::min(list_skip_Index[j], totalNumberItem);
        const Vector3 scale = skip->LocalScale();
        if (!skip->ActiveInHierarchy()) {
            skip = Instantiate(*skip);
            skip->SetActive(true);
            // Storing the copy lets a later Setup reuse it while it is active instead of making
            // another.
            list_skip_Object[j] = skip;
        }
        skip->SetParent(c->GetNode(), false);
        skip->SetLocalScale(scale);
        Orient(*skip);
        const Node* first = listItem.empty() ? nullptr : listItem.front().Get();
        const Vector2 base = locationType == DetemineLocationType::BaseOnObjectCreate
                                 ? (first ? static_cast<Vector2>(first->LocalPosition()) : Vector2{})
                                 : Vector2{overrideX, overrideY};
        skip->SetLocalPosition(GetLocationAppear(base, target + placed));
        ++placed;
    }
}

void InfinityScrollView::InternalReload() { FixFastReload(GetIndexRejectSkip(GetCurrentIndex())); }

void InfinityScrollView::Reload(Node* obj, int indexReload) {
    if (!obj) {
        Log::Error("InfinityScrollView: Reload of item " + std::to_string(indexReload) + " without a view");
        return;
    }
    obj->SetName(ItemName(indexReload));
    obj->SetLocalPosition(GetLocationAppear(BaseFor(obj), GetLocaltionWithSkip(indexReload)));
    if (OnFill) OnFill(obj, indexReload);
}

// Returns a slot, skips included, not an item. The sign is chosen so that scrolling away from the
// start counts up: 250 at a step of 100 gives slot 2, and pulling back past the start clamps to 0.
int InfinityScrollView::GetCurrentIndex() const {
    const RectTransform* c = content.Get();
    if (!c || totalNumberItem == 0 || !(itemSize() > 0)) return 0;
    const Vector2 p = c->AnchoredPosition();
    float along = 0;
    if (IsVertical()) along = verticalType == VerticalType::BottomToTop ? -p.y : p.y;
    else along = horizontalType == HorizontalType::LeftToRight ? -p.x : p.x;
    const float index = std::trunc(along / itemSize());
    return static_cast<int>(std::clamp(index, 0.f, static_cast<float>(totalNumberItem - 1)));
}

// Turns a slot into an item index by taking off the skips at or before it. With one skip at 2,
// slot 3 gives item 2.
int InfinityScrollView::GetIndexRejectSkip(int index) const {
    int before = 0;
    for (int s : list_skip_Index) before += s <= index ? 1 : 0;
    return std::max(0, index - before);
}

// Turns an item into its slot. With skips at 2 and 5, item 4 goes to slot 5 and item 5 to slot 7,
// leaving slots 2 and 6 free.
int InfinityScrollView::GetLocaltionWithSkip(int index) const {
    int before = 0;
    for (int s : list_skip_Index) before += s <= index ? 1 : 0;
    return index + before;
}

// With a step of 100 and firstFixValue 10, location 3 lies at -310 from top to bottom and at 310
// from bottom to top.
Vector3 InfinityScrollView::GetLocationAppear(Vector2 initVec, int location) const {
    const float s = itemSize();
    const float along = s * static_cast<float>(location);
    if (IsVertical())
        return {initVec.x, verticalType == VerticalType::TopToBottom ? -along - firstFixValue : firstFixValue + along, 0};
    return {horizontalType == HorizontalType::LeftToRight ? firstFixValue + along : -along - firstFixValue, initVec.y, 0};
}

// The name is compared as well, since Reload renames a view when it moves to another item and an
// entry could be stale.
bool InfinityScrollView::ShowsItem(int index) const {
    if (index < 0 || index >= static_cast<int>(arrayCurrent.size())) return false;
    const Node* view = arrayCurrent[static_cast<size_t>(index)].Get();
    return view && view->Name() == ItemName(index);
}

// Returns true if it laid the whole window out again, false if the views were in place or there is
// nothing to show. Item `index` itself is normally left out of the check, because a single step
// back leaves just that one empty and OnScrollChange fills it.
bool InfinityScrollView::FixFastReload(int index) {
    // Not laid out (no template or content): nothing to repair.
    if (static_cast<int>(arrayCurrent.size()) != totalNumberItem || totalNumberItem == 0) return false;
    // The items after `index` that the window must hold; near the end of the list the range
    // is moved back so that it still holds some, or a jump to the last item went unseen.
    const int checked = std::max(1, itemGenerate - 2);
    // With 7 views and 20 items, index 19 checks items 15 to 19, and a refill then starts at 13.
    const int from = std::max(0, std::min(index + 1, totalNumberItem - checked));
    bool intact = true;
    for (int i = from; i < from + checked && i < totalNumberItem && intact; ++i) intact = ShowsItem(i);
    if (intact) return false;
    const uint64_t version = ++dataVersion;
    std::fill(arrayCurrent.begin(), arrayCurrent.end(), nullptr);
    // Fewer items than views: the window starts at item 0 and the views left over hide.
    const int start = std::max(0, index + itemGenerate > totalNumberItem ? totalNumberItem - itemGenerate : index);
    for (size_t j = 0; j < listItem.size() && dataVersion == version; ++j) {
        Node* view = listItem[j].Get();
        if (!view) continue;
        const int item = start + static_cast<int>(j);
        if (item >= totalNumberItem) {
            view->SetActive(false);
            continue;
        }
        view->SetActive(true);
        // Recorded before Reload, so a fill callback that rebuilds the data cannot have its new
        // array overwritten afterwards.
        arrayCurrent[static_cast<size_t>(item)] = view;
        Reload(view, item);
    }
    return true;
}

// Runs on each scroll event but does work only when the first item changes. With 7 views on items
// 10 to 16, moving to 11 sends the view of 10 to 17, while moving to 12 finds 17 missing and
// refills the window.
void InfinityScrollView::OnScrollChange(Vector2 vec) {
    (void)vec;
    if (arrayCurrent.empty()) return;
    const int cur = GetIndexRejectSkip(GetCurrentIndex());
    if (cur == cacheOld) return;
    cacheOld = cur;
    if (FixFastReload(cur)) return;
    const int last = totalNumberItem - 1;
    // One step back: the view at the far end, itemGenerate items on, moves to the front.
    if (!arrayCurrent[static_cast<size_t>(cur)].Alive()) {
        const int j = cur + itemGenerate;
        if (j > last || !arrayCurrent[static_cast<size_t>(j)].Alive()) return;
        Node* view = arrayCurrent[static_cast<size_t>(j)].Get();
        arrayCurrent[static_cast<size_t>(cur)] = view;
        arrayCurrent[static_cast<size_t>(j)] = nullptr;
        Reload(view, cur);
        return;
    }
    if (cur < 1) return;
    const int k = cur - 1;
    if (!arrayCurrent[static_cast<size_t>(k)].Alive()) return;
    const int j = k + itemGenerate;
    // Past the last item there is nothing to show, so near the end the view stays behind the
    // window.
    if (j > last || arrayCurrent[static_cast<size_t>(j)].Alive()) return;
    Node* view = arrayCurrent[static_cast<size_t>(k)].Get();
    arrayCurrent[static_cast<size_t>(j)] = view;
    arrayCurrent[static_cast<size_t>(k)] = nullptr;
    Reload(view, j);
}

void InfinityScrollView::VisitFields(FieldVisitor& visitor) {
    visitor.Field("ItemTemplate", ItemTemplate);
    visitor.Field("itemGap", itemGap);
    visitor.Field("firstFixValue", firstFixValue);
    visitor.Field("overrideX", overrideX);
    visitor.Field("overrideY", overrideY);
    visitor.Field("extraContentLength", extraContentLength);
    // Enums pass through the visitor as integers, and a value other than 0 or 1 is dropped,
    // keeping the current setting.
    auto visitEnum = [&visitor](const char* name, auto& value) {
        auto v = static_cast<int32_t>(value);
        visitor.Field(name, v);
        if (v == 0 || v == 1) value = static_cast<std::remove_reference_t<decltype(value)>>(v);
    };
    visitEnum("type", type);
    visitEnum("verticalType", verticalType);
    visitEnum("horizontalType", horizontalType);
    visitEnum("locationType", locationType);
}

}  // namespace zorvan
