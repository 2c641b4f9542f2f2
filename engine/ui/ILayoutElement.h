#pragma once
// What a layout asks of an element: its minimum, preferred and flexible sizes (-1: no
// preference) and a priority among elements on the same node. Answers may be computed and
// cached on demand, so the queries are not const.
namespace zorvan::engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float PreferredWidth() = 0;
    virtual float PreferredHeight() = 0;
    // What an element that only knows its natural size answers: nothing to prepare, no
    // minimum, no flexibility, the lowest priority.
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float MinWidth() { return 0; }
    virtual float FlexibleWidth() { return -1; }
    virtual float MinHeight() { return 0; }
    virtual float FlexibleHeight() { return -1; }
    virtual int LayoutPriority() { return 0; }
};

}  // namespace zorvan::engine
