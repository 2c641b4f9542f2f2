#pragma once
// Reflection of a component's serialised fields. A component lists its fields once in
// VisitFields; prefab readers and writers and Instantiate (which re-points handles into the
// copied hierarchy) walk them through a visitor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Field(std::string_view name, bool& value) = 0;
    virtual void Field(std::string_view name, int32_t& value) = 0;
    virtual void Field(std::string_view name, int64_t& value) = 0;
    virtual void Field(std::string_view name, float& value) = 0;
    virtual void Field(std::string_view name, double& value) = 0;
    virtual void Field(std::string_view name, std::string& value) = 0;
    virtual void Field(std::string_view name, Vector2& value) = 0;
    virtual void Field(std::string_view name, Vector3& value) = 0;
    virtual void Field(std::string_view name, Vector4& value) = 0;
    virtual void Field(std::string_view name, Quaternion& value) = 0;
    virtual void Field(std::string_view name, Color& value) = 0;
    virtual void Field(std::string_view name, Rect& value) = 0;
    virtual void Field(std::string_view name, std::vector<std::string>& value) = 0;
    // Handles to other engine objects (nodes, components, assets).
    virtual void Field(std::string_view name, ObjectRef& value) = 0;
};

// A visitor that cares only about some field types overrides just those.
class FieldVisitorBase : public FieldVisitor {
public:
    void Field(std::string_view, bool&) override {}
    void Field(std::string_view, int32_t&) override {}
    void Field(std::string_view, int64_t&) override {}
    void Field(std::string_view, float&) override {}
    void Field(std::string_view, double&) override {}
    void Field(std::string_view, std::string&) override {}
    void Field(std::string_view, Vector2&) override {}
    void Field(std::string_view, Vector3&) override {}
    void Field(std::string_view, Vector4&) override {}
    void Field(std::string_view, Quaternion&) override {}
    void Field(std::string_view, Color&) override {}
    void Field(std::string_view, Rect&) override {}
    void Field(std::string_view, std::vector<std::string>&) override {}
    void Field(std::string_view, ObjectRef&) override {}
};

}  // namespace zorvan::engine
