#pragma once
// A component with one field of every kind prefabs carry, for the prefab tests and the prefab
// fuzz target. Header-only: the fuzz build has no test support library.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Node.h"

namespace zorvan::test {

class Gadget : public engine::Component {
public:
    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Vector4 v4;
    engine::Quaternion q;
    engine::Color tint;
    engine::Rect area;
    std::vector<std::string> tags;
    engine::Ref<engine::Node> target;
    engine::Ref<Gadget> peer;

    void VisitFields(engine::FieldVisitor& v) override {
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("big", big);
        v.Field("ratio", ratio);
        v.Field("precise", precise);
        v.Field("label", label);
        v.Field("v2", v2);
        v.Field("v3", v3);
        v.Field("v4", v4);
        v.Field("q", q);
        v.Field("tint", tint);
        v.Field("area", area);
        v.Field("tags", tags);
        v.Field("target", target);
        v.Field("peer", peer);
    }
};

}  // namespace zorvan::test
