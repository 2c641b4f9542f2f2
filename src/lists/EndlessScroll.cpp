/*
 * Shows a long list through a small ring of item views that are moved and refilled as the content
 * scrolls. InitData measures the items, makes the views and fills them from item 0; ApplyDataTo,
 * MoveDataTo and Recycle re-place the window after data changes, and Update follows the scroll
 * position frame by frame. An item i is always placed in slot i % pool, and its view carries the
 * index as its name. Passes that fill views take a number from dataVersion and stop once a
 * callback has started another pass. Scroll events drive the pull labels and the flags that OnDrop
 * turns into OnPull calls.
 */
#include "src/lists/EndlessScroll.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/text/Font.h"

namespace zorvan {

using namespace engine;

namespace {

// Item indices are view names; anything else is not an item.
bool ParseIndex(const std::string& name, int& index) {
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, index);
    // The whole name must be used up: "12" gives 12, while "12a", "Item" and an empty name are
    // refused.
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Copies the linked template and the settings only. Callbacks, views, labels, measured sizes and
// the scroll listener are not taken over, so a copy needs its own callbacks and its own InitData.
// A new setting must be added to this list, or copies lose it.
EndlessScroll::EndlessScroll(const EndlessScroll& other)
    : Component(other),
      ItemTemplate(other.ItemTemplate),
      TopPadding(other.TopPadding),
      BottomPadding(other.BottomPadding),
      LeftPadding(other.LeftPadding),
      RightPadding(other.RightPadding),
      ItemSpacing(other.ItemSpacing),
      LabelsFont(other.LabelsFont),
      TopPullLabel(other.TopPullLabel),
      TopReleaseLabel(other.TopReleaseLabel),
      BottomPullLabel(other.BottomPullLabel),
      BottomReleaseLabel(other.BottomReleaseLabel),
      LeftPullLabel(other.LeftPullLabel),
      LeftReleaseLabel(other.LeftReleaseLabel),
      RightPullLabel(other.RightPullLabel),
      RightReleaseLabel(other.RightReleaseLabel),
      IsPullTop(other.IsPullTop),
      IsPullBottom(other.IsPullBottom),
      IsPullLeft(other.IsPullLeft),
      IsPullRight(other.IsPullRight),
      PullValue(other.PullValue),
      LabelOffset(other.LabelOffset),
      Type(other.Type) {}

// InitData does the start-up itself, so data supplied before Start is not set up a second time.
void EndlessScroll::Start() {
    if (!init) StartUp();
}

// The listener captures this, so it must be off the scroll view before the component goes away.
void EndlessScroll::OnDestroy() {
    if (ScrollRect* s = _scroll.Get()) s->OnValueChanged().Remove(scrollToken);
    scrollToken = 0;
}

// Either object can be destroyed on its own, so methods ask again before they touch the content or
// the scroll view.
bool EndlessScroll::Ready() const { return _content.Alive() && _scroll.Alive(); }

// Finds the scroll view and the content, moves the listener if needed and makes the labels. It
// runs on each InitData as well, so every step must bear repeating; false means that nothing can
// be placed.
bool EndlessScroll::StartUp() {
    init = true;
    const Node* node = GetNode();
    // The size is taken here only, so a later resize reaches _container at the next start-up.
    if (auto* rt = GetComponent<RectTransform>()) _container = rt->GetRect();
    ScrollRect* scroll = GetComponent<ScrollRect>();
    // The listener is added only when the scroll view differs from the known one; otherwise each
    // InitData would register another.
    if (scroll != _scroll.Get()) {
        if (ScrollRect* old = _scroll.Get()) old->OnValueChanged().Remove(scrollToken);
        scrollToken = scroll ? scroll->OnValueChanged().Add([this](Vector2 v) { OnScrollChange(v); }) : 0;
        _scroll = scroll;
    }
    // The content is the viewport's first child; the pull labels made under the viewport later
    // never count, so a destroyed content is noticed instead of a label taking its place.
    RectTransform* viewport = scroll ? scroll->Viewport() : nullptr;
    Node* viewNode = viewport ? viewport->GetNode() : nullptr;
    _content = nullptr;
    for (int i = 0; viewNode && i < viewNode->ChildCount() && !_content.Alive(); ++i) {
        Node* child = viewNode->Child(i);
        const bool label = (TopLabel.Alive() && TopLabel->GetNode() == child) ||
                           (BottomLabel.Alive() && BottomLabel->GetNode() == child) ||
                           (LeftLabel.Alive() && LeftLabel->GetNode() == child) ||
                           (RightLabel.Alive() && RightLabel->GetNode() == child);
        // A child without a RectTransform leaves _content empty, and the search goes on to the
        // next child.
        if (!label) _content = child->GetComponent<RectTransform>();
    }
    if (!Ready()) {
        Log::Warning("EndlessScroll: " + (node ? node->Name() : std::string()) +
                     " needs a scroll view with a viewport whose first child is the content rectangle");
        return false;
    }
    CreateLabels();
    return true;
}

// Distance scrolled from the list's start, growing toward its end on both axes: a horizontal
// content at x = -300 gives 300.
float EndlessScroll::ScrollOffset() const {
    const Vector2 p = _content->AnchoredPosition();
    return Vertical() ? p.y : -p.x;
}

// The inverse of ScrollOffset; the other axis keeps its position.
void EndlessScroll::SetScrollOffset(float offset) {
    Vector2 p = _content->AnchoredPosition();
    if (Vertical()) p.y = offset;
    else p.x = -offset;
    _content->SetAnchoredPosition(p);
}

void EndlessScroll::SetContentLength(float length) {
    _content->SetSizeWithCurrentAnchors(Vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal,
                                        std::max(0.f, length));
}

// Signed as the view is placed, so vertical positions are zero or negative with non-negative
// padding and spacing. An index out of range also gives 0.
float EndlessScroll::PositionOf(int index) const {
    return index >= 0 && index < static_cast<int>(_positions.size()) ? _positions[static_cast<size_t>(index)] : 0.f;
}

int EndlessScroll::SizeOf(int index) const {
    return index >= 0 && index < static_cast<int>(_sizes.size()) ? _sizes[static_cast<size_t>(index)] : 0;
}

// Null for a slot outside the pool and for a view that has been destroyed, so callers test the
// result.
Node* EndlessScroll::View(int slot) const {
    return slot >= 0 && slot < PoolSize() ? _views[static_cast<size_t>(slot)].Get() : nullptr;
}

// Fills _sizes and _positions for count items and returns the content length. Vertical example:
// top padding 10, spacing 5, sizes 100 and 50, bottom padding 20 give positions -10 and -115 and a
// length of 170 + 20 - 5 = 185.
float EndlessScroll::CalcSizesPositions(int count) {
    count = std::max(0, count);
    const HeightItem& size = Vertical() ? OnHeight : OnWidth;
    const float sign = Vertical() ? -1.f : 1.f;
    const int lead = Vertical() ? TopPadding : LeftPadding;
    const int trail = Vertical() ? BottomPadding : RightPadding;
    _sizes.resize(static_cast<size_t>(count));
    _positions.resize(static_cast<size_t>(count));
    // These are raw pointers into the vectors, so a size callback must not start another measuring
    // pass that resizes them.
    int* sizes = _sizes.data();
    float* positions = _positions.data();
    // Whole numbers throughout, so the offsets are exact and the only long chain is one integer add.
    const long long spacing = ItemSpacing;
    long long at = lead;  // the sizes before item i, the lead padding and i spacings
    int negative = 0, firstNegative = -1;
    // OnSizes, when set, takes precedence over the per-item callback; with neither, every size is
    // 0.
    const bool bulk = static_cast<bool>(OnSizes);
    if (bulk) {
        std::fill(sizes, sizes + count, 0);  // what the callback leaves unset
        OnSizes(0, std::span<int>(sizes, static_cast<size_t>(count)));
    }
    const bool sized = !bulk && static_cast<bool>(size);
    for (int i = 0; i < count; ++i) {
        int s = sized ? size(i) : bulk ? sizes[i] : 0;
        // A negative size would make later items overlap earlier ones. It becomes 0 and is only
        // counted, so a bad list logs one warning instead of one per item.
        if (s < 0) [[unlikely]] {
            if (negative++ == 0) firstNegative = i;
            s = 0;
        }
        sizes[i] = s;
        positions[i] = sign * static_cast<float>(at);
        at += s + spacing;
    }
    if (negative > 0)
        Log::Warning("EndlessScroll: " + std::to_string(negative) + " item size(s) below 0, the first at item " +
                     std::to_string(firstNegative) + "; 0 is used");
    // `at` ends one spacing past the last item.
    _contentLength = static_cast<float>(at + trail - (count > 0 ? spacing : 0));
    return _contentLength;
}

void EndlessScroll::CreateViews() {
    // An existing pool is kept even if the sizes have changed since; RefreshViews is the way to
    // get a newly sized one.
    if (!_views.empty() || !Ready()) return;
    Node* templ = ItemTemplate.Get();
    if (!templ) {
        Log::Warning("EndlessScroll: no item template is linked");
        return;
    }
    long long sum = 0;
    for (int s : _sizes) sum += s;
    // No sizes, or sizes that average below 1, are sized as items of 1.
    const long long average = _sizes.empty() ? 0 : sum / static_cast<long long>(_sizes.size());
    const double perItem = static_cast<double>(std::max(1LL, average));
    // The views that fill the container plus four spare ones. A container of 500 with an average
    // size of 100 gives 5 + 4 = 9; at 450 the quotient 4.5 rounds to the even 4, which gives 8.
    const int pool = static_cast<int>(Mathf::RoundHalfEven(static_cast<double>(ContainerLength()) / perItem)) + 4;
    const bool vertical = Vertical();
    for (int i = 0; i < pool; ++i) {
        Node* view = Instantiate(*templ, Vector3{}, Quaternion::Identity(), _content->GetNode());
        view->SetLocalScale({1, 1, 1});
        view->SetLocalPosition({});
        auto* rect = view->GetComponent<RectTransform>();
        if (!rect) rect = view->AddComponent<RectTransform>();
        // Pivot and anchors sit on the content's starting edge, so an anchored position is the
        // item's leading edge, just as _positions stores it. Across the scroll axis the view
        // stretches with the content.
        rect->SetPivot(vertical ? Vector2{0.5f, 1} : Vector2{0, 0.5f});
        rect->SetAnchorMin(vertical ? Vector2{0, 1} : Vector2{0, 0});
        rect->SetAnchorMax(vertical ? Vector2{1, 1} : Vector2{0, 1});
        rect->SetOffsetMin({});
        rect->SetOffsetMax({});
        // Views stay hidden until Place gives them an item.
        view->SetActive(false);
        // _views and _rects grow and are cleared together; one slot number indexes both.
        _views.emplace_back(view);
        _rects.emplace_back(rect);
    }
}

// Makes a hidden label under the viewport rather than the content, so it does not travel with the
// items. Size applies along the scroll axis; the anchors stretch the label across it. The scroll
// view must have a viewport.
Text* EndlessScroll::MakeLabel(const char* name, const std::string& text, Vector2 pivot, Vector2 anchorMin,
                               Vector2 anchorMax, float size) {
    Node* node = Node::Create(name, _scroll->Viewport()->GetNode());
    auto* rect = node->AddComponent<RectTransform>();
    rect->SetPivot(pivot);
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetOffsetMin({});
    rect->SetOffsetMax({});
    rect->SetSizeWithCurrentAnchors(Vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal,
                                    std::max(0.f, size));
    node->SetLocalScale({1, 1, 1});
    auto* label = node->AddComponent<Text>();
    label->SetFontSize(LabelFontSize);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetText(text);
    node->SetActive(false);
    return label;
}

void EndlessScroll::CreateLabels() {
    if (!Ready()) return;
    // Start-up runs again on every InitData; labels made once stay.
    if (Vertical()) {
        if (!TopLabel.Alive()) TopLabel = MakeLabel("TopLabel", TopPullLabel, {0.5f, 1}, {0, 1}, {1, 1}, LabelOffset);
        if (!BottomLabel.Alive())
            BottomLabel = MakeLabel("BottomLabel", BottomPullLabel, {0.5f, 0}, {0, 0}, {1, 0}, LabelOffset);
    } else {
        if (!LeftLabel.Alive())
            LeftLabel = MakeLabel("LeftLabel", LeftPullLabel, {0, 0.5f}, {0, 0}, {0, 1}, 2 * LabelOffset);
        if (!RightLabel.Alive())
            RightLabel = MakeLabel("RightLabel", RightPullLabel, {1, 0.5f}, {1, 0}, {1, 1}, 2 * LabelOffset);
    }
    Font* font = LabelsFont.empty() ? nullptr : Font::GetBuiltinResource(LabelsFont);
    if (!LabelsFont.empty() && !font)
        Log::Warning("EndlessScroll on \"" + GetNode()->Name() + "\": no font \"" + LabelsFont +
                     "\"; the pull labels use the built-in font");
    // The font is set again on each start-up, so a changed LabelsFont reaches labels made earlier.
    for (Ref<Text>* label : {&TopLabel, &BottomLabel, &LeftLabel, &RightLabel})
        if (label->Alive()) (*label)->SetFont(font);
}

// Shows an item in a slot: position, size, name, then the fill callback. The item must lie within
// _sizes and _positions, so those have to be measured first.
void EndlessScroll::Place(int slot, int item, bool resetCross) {
    RectTransform* rect = _rects[static_cast<size_t>(slot)].Get();
    Node* view = _views[static_cast<size_t>(slot)].Get();
    if (!rect || !view) return;  // destroyed by someone else
    const int axis = Axis();
    Vector2 p = rect->AnchoredPosition();
    p[axis] = _positions[static_cast<size_t>(item)];
    // InitData asks for this to undo any sideways shift; the other callers leave the cross
    // position alone.
    if (resetCross) p[1 - axis] = 0;
    rect->SetAnchoredPosition(p);
    rect->SetSizeWithCurrentAnchors(Vertical() ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal,
                                    static_cast<float>(_sizes[static_cast<size_t>(item)]));
    view->SetActive(true);
    // Recycle and UpdateVisible read the item index back from this name, so a fill callback must
    // not rename the view.
    view->SetName(std::to_string(item));
    // Called last, when the view is placed, active and named. The callback may start another pass,
    // so loops around Place must check dataVersion before their next step.
    OnFill(item, view);
}

// Starts the list over with count items, scrolled to the beginning.
void EndlessScroll::InitData(int count) {
    const uint64_t version = ++dataVersion;
    if (!StartUp()) return;
    count = std::max(0, count);
    const float length = CalcSizesPositions(count);
    // The pool size depends on the average item size, so this has to follow the measuring.
    if (_views.empty() && count > 0) CreateViews();
    _previousPosition = 0;
    _count = count;
    SetContentLength(length);
    SetScrollOffset(0);
    // With 3 items and 9 slots, slots 0 to 2 are filled and 3 to 8 hidden.
    for (int i = 0; i < PoolSize() && dataVersion == version; ++i) {
        if (i < count) {
            Place(i, i, true);
        } else if (Node* v = View(i)) {
            v->SetActive(false);
        }
    }
}

// Takes a new total after items were added at one end and scrolls so that the older items next to
// them are in view. Direction tells which end grew and newCount by how many.
void EndlessScroll::ApplyDataTo(int count, int newCount, Direction direction) {
    const uint64_t version = ++dataVersion;
    count = std::max(0, count);
    _count = count;
    // When the pool can hold every item there is no window to keep, so the list starts over. This
    // also covers count 0, so below here at least one item exists.
    if (PoolSize() >= count || !Ready()) {
        InitData(count);
        return;
    }
    newCount = std::clamp(newCount, 0, count);
    const float length = CalcSizesPositions(count);
    SetContentLength(length);
    const bool atStart = Vertical() ? direction == Direction::Top : direction == Direction::Left;
    double sum = 0;
    if (atStart) {
        // Two new items of 100 with spacing 5 give an offset of 210, which skips the new items
        // ahead of the older ones.
        for (int i = 0; i < newCount; ++i) sum += _sizes[static_cast<size_t>(i)] + ItemSpacing;
        SetScrollOffset(static_cast<float>(sum));
        _previousPosition = newCount;
    } else {
        for (int i = count - newCount; i < count; ++i) sum += _sizes[static_cast<size_t>(i)] + ItemSpacing;
        // Leaves the new items just beyond the viewport's far end: length 2000, new items taking
        // 210 and a container of 500 give an offset of 1290.
        SetScrollOffset(length - static_cast<float>(sum) - ContainerLength());
    }
    // The tracked index may equal count, when all items are new, or stem from a longer list; it
    // indexes the vectors next.
    _previousPosition = std::clamp(_previousPosition, 0, count - 1);
    const size_t prev = static_cast<size_t>(_previousPosition);
    int n = ScrollOffset() - static_cast<float>(ItemSpacing) > std::fabs(_positions[prev]) + static_cast<float>(_sizes[prev])
                ? _previousPosition + 1
                : _previousPosition - 1;
    if (n < 0) _previousPosition = n = 0;
    const int pool = PoolSize();
    // Fills at most one pool's worth of consecutive items; n % pool keeps each in the slot where
    // Update expects it.
    for (int step = 0; step < pool && n < _count && dataVersion == version; ++step, ++n) Place(n % pool, n, false);
}

// Re-places the window from item index on and sets the content length to height. It does not
// scroll and does not measure, so _count, _sizes and _positions must already agree.
void EndlessScroll::MoveDataTo(int index, float height) {
    const uint64_t version = ++dataVersion;
    if (!Ready()) return;
    SetContentLength(height);
    const int pool = PoolSize();
    int p = std::max(0, index);
    for (int step = 0; step < pool && dataVersion == version; ++step) {
        const int slot = p % pool;
        if (p < _count) {
            Place(slot, p, false);
            ++p;
        } else if (Node* v = View(slot)) {
            // p stays at _count once the items run out, so the steps left over meet this same
            // slot, the one belonging to the item just past the end. With pool 9, 20 items and a
            // start at 15, items 15 to 19 go to slots 6, 7, 8, 0 and 1, and slot 2 is hidden.
            v->SetName(std::to_string(p));
            v->SetActive(false);
        }
    }
}

// Takes one item out of the list and refills the views. The count drops by one even when no view
// shows the item.
void EndlessScroll::Recycle(int index) {
    ++dataVersion;
    if (!Ready()) return;
    _count = std::max(0, _count - 1);
    // The size callbacks are asked again for the shorter list, so the caller's data must already
    // lack the removed item.
    const float length = CalcSizesPositions(_count);
    const std::string name = std::to_string(index);
    int slot = -1;
    for (int i = 0; i < PoolSize(); ++i)
        if (Node* v = View(i); v && v->Name() == name) slot = i;
    if (slot >= 0) View(slot)->SetActive(false);
    // The slot number names the item to start from only while the item is inside the first
    // pool; otherwise (or when no view shows the item) refill from the tracked first item.
    const int from = slot >= 0 && index < PoolSize() ? slot : std::clamp(_previousPosition, 0, std::max(0, _count - 1));
    MoveDataTo(from, length);
}

// Empties the list but keeps the views for the next InitData. A count of 0 also makes Update
// return at once.
void EndlessScroll::RecycleAll() {
    ++dataVersion;
    _count = 0;
    for (auto& v : _views)
        if (Node* n = v.Get()) n->SetActive(false);
}

// Calls the fill callback again for the items the views already hold, without moving or measuring
// anything; for changed content at unchanged sizes.
void EndlessScroll::UpdateVisible() {
    const uint64_t version = ++dataVersion;
    for (int i = 0; i < PoolSize() && dataVersion == version; ++i) {
        Node* v = View(i);
        if (!v) continue;
        v->SetActive(i < _count);
        int item = 0;
        // A view that never held an item still has a name that need not be a number, and is then
        // not filled.
        if (i < _count && ParseIndex(v->Name(), item)) OnFill(item, v);
    }
}

// Makes the pool anew from the template and the sizes last measured. The count is 0 afterwards, so
// the views stay hidden until InitData or ApplyDataTo supplies items.
void EndlessScroll::RefreshViews() {
    Clear();
    CreateViews();
}

// CreateViews works only on an empty _views, so the slots must be dropped along with the nodes.
void EndlessScroll::Clear() {
    ++dataVersion;
    for (auto& v : _views)
        if (Node* n = v.Get()) Destroy(n);
    _views.clear();
    _rects.clear();
    _count = 0;
}

// Binary search for the first item whose far edge is not before offset. With no lead padding,
// sizes of 100 and spacing 5, the far edges are 100, 205 and 310, so offsets 150 and 205 both give
// item 1. Needs at least one item, or the result is -1.
int EndlessScroll::FirstItemAt(float offset) const {
    // Offsets grow with the index, so the items whose far edge lies before `offset` form a prefix.
    int lo = 0, hi = _count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const float farEdge = std::fabs(_positions[static_cast<size_t>(mid)]) + static_cast<float>(_sizes[static_cast<size_t>(mid)]);
        if (farEdge < offset) lo = mid + 1;
        else hi = mid;
    }
    // An offset beyond the last far edge leaves lo at _count, so the last item is taken.
    return std::min(lo, _count - 1);
}

// Keeps the ring in step with the scroll position, with _previousPosition as the tracked first
// item. A jump re-places the whole window; a small move places at most one view per call.
void EndlessScroll::Update() {
    if (_count == 0 || !Ready() || _views.empty()) return;
    const int pool = PoolSize();
    const float s = ScrollOffset() - static_cast<float>(ItemSpacing);
    if (s <= 0) {
        // At the start with a ring that is not: begin again from item 0.
        const RectTransform* first = _rects[0].Get();
        // In a ring begun at item 0, slot 0 sits at the lead padding. With TopPadding 20 it is at
        // -20, and a position below -30 means that it holds a later item.
        const float firstAt = first ? first->AnchoredPosition()[Axis()] : 0.f;
        const bool ringOff = Vertical() ? firstAt < static_cast<float>(-TopPadding - 10)
                                        : firstAt > static_cast<float>(LeftPadding + 10);
        if (ringOff) {
            InitData(_count);
            return;
        }
    }
    if (s < 0 || _previousPosition < 0 || _previousPosition >= static_cast<int>(_positions.size()) ||
        _previousPosition >= _count)
        return;
    // A jump past the neighbouring items: re-place the whole window there.
    const int first = FirstItemAt(s);
    // With 10 tracked, a first item of 9 or 11 is handled below, while 8 or 12 re-places the
    // window.
    if (first > _previousPosition + 1 || first < _previousPosition - 1) {
        // Stored before the views are filled: a fill callback may start the list over, and its
        // index must not be overwritten afterwards.
        _previousPosition = first;
        MoveDataTo(first, _contentLength);
        return;
    }
    // The first item in view is just before the window: it must show now, bucket or not.
    if (first == _previousPosition - 1) {
        Place(first % pool, first, false);
        _previousPosition = first;
        return;
    }
    const size_t prev = static_cast<size_t>(_previousPosition);
    const int candidate =
        s > std::fabs(_positions[prev]) + static_cast<float>(_sizes[prev]) ? _previousPosition + 1 : _previousPosition - 1;
    // One ring step per bucket: the divisor is the first item's far edge, at least 1.
    const float divisor = static_cast<float>(std::max(1, static_cast<int>(_positions[0] + static_cast<float>(_sizes[0]))));
    // The sum is 1.8 times s. With a divisor of 100, s = 50 gives 0.9, bucket 0, and s = 60 gives
    // 1.08, bucket 1, so a new bucket comes about every 56 units.
    const int bucket = static_cast<int>((s + s / 1.25f) / divisor);
    if (bucket == _saveStepPosition) return;
    // Stored before the checks below, so a bucket is used up even if no view moves in it.
    _saveStepPosition = bucket;
    // Nothing is moved ahead of time while the content stands still.
    if (candidate < 0 || candidate == _previousPosition || _scroll->Velocity()[Axis()] == 0) return;
    int item = 0, slot = 0;
    if (candidate == _previousPosition + 1) {
        // The view that fell behind goes to the far end. With pool 9, stepping from 4 to 5 puts
        // item 13 into slot 4, where item 4 was, and 13 % 9 is 4.
        item = candidate + pool - 1;
        // The window already reaches the last item, so only the tracked index moves on.
        if (item >= _count) {
            _previousPosition = candidate;
            return;
        }
        slot = (candidate - 1) % pool;
    } else {
        // Stepping back from 5 to 4 returns item 4 to slot 4 and takes that view from item 13 at
        // the far end.
        item = candidate;
        slot = candidate % pool;
    }
    Place(slot, item, false);
    _previousPosition = candidate;
}

// Starts an animated move to one end of the list. Calls within UPDATE_TIME_DIFF milliseconds of
// the last accepted one are dropped, and a dropped call does not extend the wait.
void EndlessScroll::MoveToSide(Direction direction) {
    const double now = Time::RealtimeSinceStartup();
    if ((now - _lastMoveTime) * 1000.0 < UPDATE_TIME_DIFF) return;
    _lastMoveTime = now;
    StartTask(this, MoveTo(direction));
}

Task EndlessScroll::MoveTo(Direction direction) {
    ScrollRect* scroll = _scroll.Get();
    if (!scroll) co_return;
    // The scroll view may be destroyed while the task waits for a frame, so it is fetched from
    // this reference after each wait, and null ends the task.
    const engine::Ref<ScrollRect> keep(scroll);
    const bool vertical = Vertical();
    const int axis = Axis();
    float speed = SCROLL_SPEED;
    const float start = axis == 1 ? scroll->VerticalNormalizedPosition() : scroll->HorizontalNormalizedPosition();
    // Normalized positions put the bottom and the left end at 0, the top and the right end at 1.
    const float end = (vertical ? direction == Direction::Bottom : direction == Direction::Left) ? 0.f : 1.f;
    // The content's y grows toward the list's end but its x toward the start, so Bottom and Left
    // are the positive directions.
    const float sense = vertical ? (direction != Direction::Top ? 1.f : -1.f) : (direction == Direction::Left ? 1.f : -1.f);
    auto setPosition = [axis](ScrollRect& s, float v) {
        if (axis == 1) s.SetVerticalNormalizedPosition(v);
        else s.SetHorizontalNormalizedPosition(v);
    };
    float timer = 0;
    while (timer <= 1) {
        ScrollRect* s = keep.Get();
        if (!s) co_return;
        const float t = Mathf::Clamp01(timer);
        // Each step shrinks the speed already reduced by earlier steps, so it falls faster than t
        // rises and reaches 0 at t = 1.
        speed = speed + t * (0 - speed);
        setPosition(*s, start + t * (end - start));
        Vector2 v;
        v[axis] = sense * speed;
        s->SetVelocity(v);
        // A delta of 0.05 adds 0.2, so the move runs through in about a quarter of a time unit.
        timer += Time::DeltaTime() * 4;
        co_await NextFrame();
    }
    if (ScrollRect* s = keep.Get()) {
        // The last step of the loop may stop short of the end; the jump lands there.
        setPosition(*s, end);
        Vector2 v;
        v[axis] = sense * SCROLL_SPEED;
        s->SetVelocity(v);
    }
}

// Accepts null because only the labels of the current scroll direction are created. The text is
// left alone while hiding.
void EndlessScroll::ShowLabel(Text* label, bool shown, const std::string& text) {
    if (!label) return;
    if (shown) label->SetText(text);
    label->GetNode()->SetActive(shown);
}

// Works out how far the content is pulled past either end, shows the matching label and sets the
// flags that OnDrop reads. The event's value is ignored in favour of the content's own position.
void EndlessScroll::OnScrollChange(Vector2 value) {
    (void)value;
    // Cleared before the early return, so a flag from an earlier event cannot outlive the views.
    if (Vertical()) _isCanLoadUp = _isCanLoadDown = false;
    else _isCanLoadLeft = _isCanLoadRight = false;
    if (_views.empty() || !Ready()) return;
    const Vector2 at = _content->AnchoredPosition();
    if (Vertical()) {
        const float y = at.y;
        const float n = _scroll->VerticalNormalizedPosition();
        float over = y;
        if (n != 0 && n != 1) {
            if (n < 0) {
                // Past the bottom, the overshoot counts from the last position recorded before it:
                // 1500 recorded and 1560 now give 60.
                over = y - _previousScrollPosition;
            } else {
                _previousScrollPosition = y;
                over = 0;
            }
        }
        // With LabelOffset 40 and PullValue 1.5, the label appears below y = -40 and changes to
        // its release text below -60.
        const bool top = y < -LabelOffset && IsPullTop;
        _isCanLoadUp = top && y < PullValue * -LabelOffset;
        ShowLabel(TopLabel.Get(), top, _isCanLoadUp ? TopReleaseLabel : TopPullLabel);
        const bool bottom = over > LabelOffset && IsPullBottom;
        _isCanLoadDown = bottom && over > LabelOffset * PullValue;
        ShowLabel(BottomLabel.Get(), bottom, _isCanLoadDown ? BottomReleaseLabel : BottomPullLabel);
    } else {
        const float x = at.x;
        const float n = _scroll->HorizontalNormalizedPosition();
        float over = x;
        if (n != 0 && n != 1) {
            // Mirror image of the vertical case: the far end lies above 1 and x falls toward it,
            // so the overshoot is negative.
            if (n > 1) {
                over = x - _previousScrollPosition;
            } else {
                _previousScrollPosition = x;
                over = 0;
            }
        }
        const bool left = x > LabelOffset && IsPullLeft;
        _isCanLoadLeft = left && x > LabelOffset * PullValue;
        ShowLabel(LeftLabel.Get(), left, _isCanLoadLeft ? LeftReleaseLabel : LeftPullLabel);
        const bool right = over < -LabelOffset && IsPullRight;
        _isCanLoadRight = right && over < PullValue * -LabelOffset;
        ShowLabel(RightLabel.Get(), right, _isCanLoadRight ? RightReleaseLabel : RightPullLabel);
    }
}

// Reports a pull that was far enough when the pointer let go; at most one direction per drop.
void EndlessScroll::OnDrop(PointerEventData& eventData) {
    (void)eventData;
    if (Vertical()) {
        const bool up = _isCanLoadUp, down = _isCanLoadDown;
        // Cleared before OnPull runs, so the same pull cannot be reported again by a later drop,
        // whatever the handler does.
        _isCanLoadUp = _isCanLoadDown = false;
        if (up) OnPull(Direction::Top);
        else if (down) OnPull(Direction::Bottom);
    } else {
        const bool left = _isCanLoadLeft, right = _isCanLoadRight;
        _isCanLoadLeft = _isCanLoadRight = false;
        if (left) OnPull(Direction::Left);
        else if (right) OnPull(Direction::Right);
    }
}

// Lists the same settings as the copy constructor; a new setting belongs in both.
void EndlessScroll::VisitFields(FieldVisitor& visitor) {
    visitor.Field("ItemTemplate", ItemTemplate);
    visitor.Field("TopPadding", TopPadding);
    visitor.Field("BottomPadding", BottomPadding);
    visitor.Field("LeftPadding", LeftPadding);
    visitor.Field("RightPadding", RightPadding);
    visitor.Field("ItemSpacing", ItemSpacing);
    visitor.Field("LabelsFont", LabelsFont);
    visitor.Field("TopPullLabel", TopPullLabel);
    visitor.Field("TopReleaseLabel", TopReleaseLabel);
    visitor.Field("BottomPullLabel", BottomPullLabel);
    visitor.Field("BottomReleaseLabel", BottomReleaseLabel);
    visitor.Field("LeftPullLabel", LeftPullLabel);
    visitor.Field("LeftReleaseLabel", LeftReleaseLabel);
    visitor.Field("RightPullLabel", RightPullLabel);
    visitor.Field("RightReleaseLabel", RightReleaseLabel);
    visitor.Field("IsPullTop", IsPullTop);
    visitor.Field("IsPullBottom", IsPullBottom);
    visitor.Field("IsPullLeft", IsPullLeft);
    visitor.Field("IsPullRight", IsPullRight);
    visitor.Field("PullValue", PullValue);
    visitor.Field("LabelOffset", LabelOffset);
    // Type goes through a plain integer that the visitor may change. Only 0 and 1 are taken back;
    // with other numbers Type keeps its value.
    auto type = static_cast<int32_t>(Type);
    visitor.Field("Type", type);
    if (type == 0 || type == 1) Type = static_cast<ScrollType>(type);
}

}  // namespace zorvan
