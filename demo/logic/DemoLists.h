#pragma once
// The demo canvas's list screen: a recycling list of 10,000 items, a jump-to-end button, a
// toggle and a multi-select dropdown, all built under the canvas and driven by a scripted
// finger: a fling on the list, a tap on the button, a tap on the toggle, then the dropdown
// opened and its select-all row picked. After each gesture it logs what the screen shows.
#include <functional>
#include <string>

#include "engine/core/Node.h"
#include "engine/input/InputPlayer.h"

namespace zorvan {
class EndlessScroll;
class MultiSelectEventTool;
}  // namespace zorvan

namespace zorvan::engine {
class Toggle;
class Dropdown;
}  // namespace zorvan::engine

namespace zorvan::demo {

class DemoLists {
public:
    static constexpr int ItemCount = 10000;

    explicit DemoLists(engine::Node& canvas);
    DemoLists(const DemoLists&) = delete;
    DemoLists& operator=(const DemoLists&) = delete;

    // Once a frame: logs the lines that are due.
    void Tick();
    bool Done() const { return step >= Steps; }

    // The first and last item the list's views show inside its viewport; (-1, -1) for none.
    std::pair<int, int> VisibleItems() const;

private:
    static constexpr int Steps = 4;

    engine::Ref<engine::Node> root;
    engine::Ref<engine::Node> listNode;
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::Dropdown> dropdown;
    EndlessScroll* list = nullptr;
    MultiSelectEventTool* multiSelect = nullptr;
    engine::InputPlayer finger;
    double start = 0;
    int step = 0;
};

}  // namespace zorvan::demo
