#pragma once
// What a layout asks of an element: its minimum, preferred and flexible sizes (-1: no
// preference) and a priority among elements on the same node. Answers may be computed and
// cached on demand, so the queries are not const.
namespace zorvan::engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float MinWidth() = 0;
    virtual float PreferredWidth() = 0;
    virtual float FlexibleWidth() = 0;
    virtual float MinHeight() = 0;
    virtual float PreferredHeight() = 0;
    virtual float FlexibleHeight() = 0;
    virtual int LayoutPriority() = 0;
};

}  // namespace zorvan::engine
