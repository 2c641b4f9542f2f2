#pragma once
// A scroll view turned into a list of any length with items of their own heights (vertical)
// or widths (horizontal), shown by a small fixed pool of views: item k is always shown by pool
// slot k mod pool size, and each view is named with the index of the item it shows. The
// caller gives the count, a size callback and a fill callback. Pull labels on each edge show a
// pull or release text, and letting go past the release distance calls OnPull; MoveToSide
// jumps to either end.
//
// Sizes and positions are kept in arrays indexed by item, rebuilt on every data change; a
// frame of scrolling costs at most one re-fill and allocates nothing. A jump further than one
// item (a fling, a normalised-position change) re-places the whole window at once.
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Rect.h"
#include "engine/tasks/Task.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace zorvan {

class EndlessScroll : public engine::Component, public engine::IDropHandler {
public:
    enum class Direction : int32_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };
    enum class ScrollType : int32_t { Vertical = 0, Horizontal = 1 };

    static constexpr int UPDATE_TIME_DIFF = 500;  // milliseconds between accepted jumps
    static constexpr float SCROLL_SPEED = 50.0f;
    static constexpr float SCROLL_DURATION = 0.25f;
    static constexpr int LabelFontSize = 24;

    using HeightItem = std::function<int(int index)>;
    using WidthItem = std::function<int(int index)>;

    HeightItem OnHeight;
    WidthItem OnWidth;
    // Optional, for data that holds its sizes in bulk: fills the sizes along the axis of items
    // first, first + 1, … in one call, and is then asked instead of OnHeight or OnWidth.
    using SizesItems = std::function<void(int first, std::span<int> sizes)>;
    SizesItems OnSizes;
    std::function<void(int index, engine::Node* view)> OnFill = [](int, engine::Node*) {};
    std::function<void(Direction)> OnPull = [](Direction) {};
    engine::Ref<engine::Node> ItemTemplate;
    int TopPadding = 0, BottomPadding = 0, LeftPadding = 0, RightPadding = 0;
    int ItemSpacing = 0;
    // The font the pull labels are drawn with, by name: "Arial.ttf" and "LegacyRuntime.ttf" name
    // the built-in font; an unknown name is logged and, like none, draws in the built-in font.
    std::string LabelsFont;
    std::string TopPullLabel, TopReleaseLabel, BottomPullLabel, BottomReleaseLabel;
    std::string LeftPullLabel, LeftReleaseLabel, RightPullLabel, RightReleaseLabel;
    bool IsPullTop = false, IsPullBottom = false, IsPullLeft = false, IsPullRight = false;
    float PullValue = 0;
    float LabelOffset = 0;
    engine::Ref<engine::Text> TopLabel, BottomLabel, LeftLabel, RightLabel;
    ScrollType Type = ScrollType::Vertical;

    EndlessScroll() = default;
    // A copy takes the settings, never the pool, the data or the callbacks' targets' state.
    EndlessScroll(const EndlessScroll& other);

    void InitData(int count);
    void ApplyDataTo(int count, int newCount, Direction direction);
    void MoveDataTo(int index, float height);
    void MoveToSide(Direction direction);
    engine::Task MoveTo(Direction direction);
    void Recycle(int index);
    void RecycleAll();
    void UpdateVisible();
    void RefreshViews();
    void Clear();
    float CalcSizesPositions(int count);
    void CreateViews();
    void CreateLabels();
    void AssignDefaultFont() { LabelsFont = "Arial.ttf"; }
    void OnScrollChange(engine::Vector2 value);
    void OnDrop(engine::PointerEventData& eventData) override;

    // Read-outs.
    int Count() const { return _count; }
    int PoolSize() const { return static_cast<int>(_views.size()); }
    engine::Node* View(int slot) const;
    int PreviousPosition() const { return _previousPosition; }
    // Offset along the axis and size of item `index`; 0 outside the data.
    float PositionOf(int index) const;
    int SizeOf(int index) const;
    engine::ScrollRect* Scroll() const { return _scroll.Get(); }
    engine::RectTransform* Content() const { return _content.Get(); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    bool Vertical() const { return Type == ScrollType::Vertical; }
    int Axis() const { return Vertical() ? 1 : 0; }
    // Finds the scroll view, content and labels; false (with a warning) when any is missing.
    bool StartUp();
    bool Ready() const;
    float ContainerLength() const { return Vertical() ? _container.height : _container.width; }
    // How far the content is scrolled from its start, in positive units.
    float ScrollOffset() const;
    void SetScrollOffset(float offset);
    void SetContentLength(float length);
    // Puts slot `slot` at item `item`, shows it, names it, fills it.
    void Place(int slot, int item, bool resetCross);
    // The first item whose far edge reaches `offset`.
    int FirstItemAt(float offset) const;
    engine::Text* MakeLabel(const char* name, const std::string& text, engine::Vector2 pivot, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, float size);
    void ShowLabel(engine::Text* label, bool shown, const std::string& text);

    engine::Ref<engine::ScrollRect> _scroll;
    engine::Ref<engine::RectTransform> _content;
    engine::Rect _container;
    std::vector<engine::Ref<engine::RectTransform>> _rects;
    std::vector<engine::Ref<engine::Node>> _views;
    bool _isCanLoadUp = false, _isCanLoadDown = false, _isCanLoadLeft = false, _isCanLoadRight = false;
    int _previousPosition = 0;
    int _count = 0;
    // Sizes along the axis (the heights or the widths) and offsets, by item index.
    std::vector<int> _sizes;
    std::vector<float> _positions;
    float _contentLength = 0;  // as last computed
    // Real time since start-up of the last accepted jump; none yet.
    double _lastMoveTime = -std::numeric_limits<double>::infinity();
    float _previousScrollPosition = 0;
    int _saveStepPosition = 0;
    bool init = false;
    engine::Event<engine::Vector2>::Token scrollToken = 0;
    // Bumped by every data change, so a loop whose fill callback changed the data stops.
    uint64_t dataVersion = 0;
};

}  // namespace zorvan
