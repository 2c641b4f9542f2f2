/*
 * Converts a node tree to JSON and back. Reading builds the detached tree from the root down,
 * creating components by registered name and letting each one visit its own fields; handles are
 * queued on the way and resolved last, as they may point at nodes not yet made. Writing first maps
 * each object in the tree to its index path, then emits the nodes, so a handle becomes a lookup in
 * that map. The same VisitFields call serves both directions, with FieldReader filling the fields
 * and FieldWriter copying them out.
 */
#include "engine/content/PrefabFormat.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "engine/codec/JsonNumber.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace zorvan::engine::PrefabFormat {
namespace {

// Keys sorted (the written form stays as it was), and every conversion to a C++ number
// range-checked: an out-of-range "format" or "layer" is refused, never cast.
using json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, double,
                                  std::allocator, codec::CheckedSerializer>;

// Being noreturn, it may stand at the end of a function that must return a value, as in Integer.
[[noreturn]] void Fail(const std::string& why) { throw std::invalid_argument("prefab: " + why); }

// The test is written as a negated <= so that NaN fails it too. 1e39 is a valid double but above
// the float maximum of about 3.4e38, so it is refused before the cast, which would be undefined.
float ToFloat(const json& value, std::string_view field) {
    if (!value.is_number()) Fail("field \"" + std::string(field) + "\" needs numbers");
    const double d = value.get<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) Fail("field \"" + std::string(field) + "\" is out of range");
    return static_cast<float>(d);
}

template <size_t N>
std::array<float, N> Floats(const json& value, std::string_view field) {
    if (!value.is_array() || value.size() != N) Fail("field \"" + std::string(field) + "\" needs " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = ToFloat(value[i], field);
    return out;
}

json Array(std::initializer_list<float> values) { return json(std::vector<float>(values)); }

// Handles are resolved once the whole tree exists.
struct PendingRef {
    // Points at the field inside its component, so the component has to stay alive and in place
    // until Resolve has run.
    ObjectRef* ref;
    std::string field;
    // A copy of the handle's JSON, checked only when it is resolved.
    json target;
};

// Fills a component's fields from its "fields" object. A key that is absent leaves the member as
// the component set it up, and keys no field asks for are never looked at; a key with a value of
// the wrong kind fails the whole read.
class FieldReader final : public FieldVisitor {
public:
    FieldReader(const json& fields, std::string type, std::vector<PendingRef>& refs)
        : fields(fields), type(std::move(type)), refs(refs) {}

    void Field(std::string_view name, bool& v) override {
        if (const json* f = Get(name)) v = Typed(*f, f->is_boolean(), name, "a boolean").get<bool>();
    }
    void Field(std::string_view name, int32_t& v) override {
        if (const json* f = Get(name)) v = static_cast<int32_t>(Integer(*f, name, INT32_MIN, INT32_MAX));
    }
    void Field(std::string_view name, int64_t& v) override {
        if (const json* f = Get(name)) v = Integer(*f, name, INT64_MIN, INT64_MAX);
    }
    void Field(std::string_view name, float& v) override {
        if (const json* f = Get(name)) v = ToFloat(*f, name);
    }
    void Field(std::string_view name, double& v) override {
        if (const json* f = Get(name)) v = Typed(*f, f->is_number(), name, "a number").get<double>();
    }
    void Field(std::string_view name, std::string& v) override {
        if (const json* f = Get(name)) v = Typed(*f, f->is_string(), name, "a string").get<std::string>();
    }
    void Field(std::string_view name, Vector2& v) override {
        if (const json* f = Get(name)) { auto a = Floats<2>(*f, name); v = {a[0], a[1]}; }
    }
    void Field(std::string_view name, Vector3& v) override {
        if (const json* f = Get(name)) { auto a = Floats<3>(*f, name); v = {a[0], a[1], a[2]}; }
    }
    void Field(std::string_view name, Vector4& v) override {
        if (const json* f = Get(name)) { auto a = Floats<4>(*f, name); v = {a[0], a[1], a[2], a[3]}; }
    }
    void Field(std::string_view name, Quaternion& v) override {
        if (const json* f = Get(name)) { auto a = Floats<4>(*f, name); v = {a[0], a[1], a[2], a[3]}; }
    }
    void Field(std::string_view name, Color& v) override {
        if (const json* f = Get(name)) { auto a = Floats<4>(*f, name); v = {a[0], a[1], a[2], a[3]}; }
    }
    void Field(std::string_view name, Rect& v) override {
        if (const json* f = Get(name)) { auto a = Floats<4>(*f, name); v = {a[0], a[1], a[2], a[3]}; }
    }
    void Field(std::string_view name, std::vector<std::string>& v) override {
        const json* f = Get(name);
        if (!f) return;
        Typed(*f, f->is_array(), name, "a list of strings");
        // Built aside, so v changes only once the whole list has passed.
        std::vector<std::string> out;
        for (const auto& item : *f) out.push_back(Typed(item, item.is_string(), name, "a list of strings").get<std::string>());
        v = std::move(out);
    }
    void Field(std::string_view name, ObjectRef& v) override {
        const json* f = Get(name);
        if (!f) return;
        // Null needs no target and is settled at once; other values wait in refs, unchecked, until
        // the tree is complete.
        if (f->is_null()) {
            v.Reset(nullptr);
            return;
        }
        refs.push_back({&v, type + "." + std::string(name), *f});
    }

private:
    const json* Get(std::string_view name) const {
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : &*it;
    }
    const json& Typed(const json& f, bool ok, std::string_view name, const char* kind) const {
        if (!ok) Fail("field \"" + std::string(name) + "\" of " + type + " needs " + kind);
        return f;
    }
    int64_t Integer(const json& f, std::string_view name, int64_t lo, int64_t hi) const {
        // The parser stores numbers without a minus sign as unsigned and negative ones as signed,
        // hence two tests. For an int32 field, 3000000000 fails the first as above 2147483647 and
        // is kept out of the second; -5 passes the second. 2.0 is stored as floating point and
        // matches neither. Only hi is tested for unsigned values, which relies on lo being zero or
        // less.
        if (f.is_number_unsigned() && f.get<uint64_t>() <= static_cast<uint64_t>(hi)) return f.get<int64_t>();
        if (f.is_number_integer() && !f.is_number_unsigned() && f.get<int64_t>() >= lo && f.get<int64_t>() <= hi)
            return f.get<int64_t>();
        Fail("field \"" + std::string(name) + "\" of " + type + " needs an integer in range");
    }

    const json& fields;
    std::string type;
    std::vector<PendingRef>& refs;
};

// Builds one tree and then resolves its handles. Use a new reader per document, since refs is
// filled on the way and not cleared.
class TreeReader {
public:
    std::unique_ptr<Node> ReadRoot(const json& doc) {
        if (!doc.is_object()) Fail("not a JSON object");
        // A missing "format" counts as 0 and is refused like any other unknown version.
        if (doc.value("format", 0) != Version) Fail("unsupported format " + doc.value("format", json()).dump());
        if (!doc.contains("root")) Fail("no root node");
        const json& root = doc["root"];
        auto tree = Node::CreateDetached(NameOf(root));
        Fill(*tree, root, 1);
        for (const auto& pending : refs) Resolve(*tree, pending);
        return tree;
    }

private:
    // Called for a node before Fill, it also proves that the JSON is an object, which the key
    // lookups there rely on.
    static std::string NameOf(const json& node) {
        if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) Fail("a node without a name");
        return node["name"].get<std::string>();
    }

    // Reads an optional key. Absence gives the fallback, but a present value of the wrong kind
    // fails instead of quietly turning into the fallback. The is argument is the json member test
    // for that kind; it says nothing about range, which is left to get.
    template <typename T>
    static T Value(const json& node, const char* key, T fallback, bool (json::*is)() const noexcept) {
        auto it = node.find(key);
        if (it == node.end()) return fallback;
        if (!((*it).*is)()) Fail(std::string("node key \"") + key + "\" has the wrong type");
        return it->get<T>();
    }

    void Fill(Node& node, const json& desc, int depth) {
        // Bounds the recursion: the root is level 1, so 256 levels are accepted and a node on
        // level 257 is refused.
        if (depth > MaxDepth) Fail("nodes nest deeper than " + std::to_string(MaxDepth) + " levels");
        node.SetActive(Value<bool>(desc, "active", true, &json::is_boolean));
        node.SetLayer(Value<int>(desc, "layer", 0, &json::is_number_integer));
        node.SetTag(Value<std::string>(desc, "tag", "Untagged", &json::is_string));
        // Without the key the node keeps the position it was created with; the same goes for
        // rotation and scale.
        if (auto it = desc.find("position"); it != desc.end()) {
            auto p = Floats<3>(*it, "position");
            node.SetLocalPosition({p[0], p[1], p[2]});
        }
        if (auto it = desc.find("rotation"); it != desc.end()) {
            auto r = Floats<4>(*it, "rotation");
            node.SetLocalRotation({r[0], r[1], r[2], r[3]});
        }
        if (auto it = desc.find("scale"); it != desc.end()) {
            auto s = Floats<3>(*it, "scale");
            node.SetLocalScale({s[0], s[1], s[2]});
        }
        if (auto it = desc.find("components"); it != desc.end()) {
            if (!it->is_array()) Fail("\"components\" of \"" + node.Name() + "\" is not a list");
            for (const auto& c : *it) AddComponent(node, c);
        }
        if (auto it = desc.find("children"); it != desc.end()) {
            if (!it->is_array()) Fail("\"children\" of \"" + node.Name() + "\" is not a list");
            // Children are made in list order, the order in which handle paths count them.
            for (const auto& child : *it) Fill(*Node::Create(NameOf(child), &node), child, depth + 1);
        }
    }

    void AddComponent(Node& node, const json& desc) {
        if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
            Fail("a component of \"" + node.Name() + "\" has no type");
        const std::string type = desc["type"].get<std::string>();
        auto created = ComponentRegistry::Create(type);
        if (!created) Fail("unknown component type \"" + type + "\" on \"" + node.Name() + "\"");
        Component* component = node.AddComponent(std::move(created));
        component->SetEnabled(Value<bool>(desc, "enabled", true, &json::is_boolean));
        if (auto it = desc.find("fields"); it != desc.end()) {
            if (!it->is_object()) Fail("\"fields\" of " + type + " is not an object");
            FieldReader reader(*it, type, refs);
            component->VisitFields(reader);
        }
    }

    // Follows a handle from the root. {"node": [0, 2], "component": 1} goes to the root's first
    // child, then to that node's third child, and takes its second component; an empty "node" list
    // means the root itself.
    static void Resolve(Node& root, const PendingRef& pending) {
        const json& target = pending.target;
        const std::string where = "handle " + pending.field;
        if (!target.is_object() || !target.contains("node") || !target["node"].is_array()) Fail(where + " is malformed");
        Node* node = &root;
        for (const auto& index : target["node"]) {
            if (!index.is_number_integer() || index.get<int64_t>() < 0 || index.get<int64_t>() >= node->ChildCount())
                Fail(where + " points at no node");
            node = node->Child(index.get<int>());
        }
        Object* object = node;
        if (auto it = target.find("component"); it != target.end()) {
            if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() >= node->ComponentCount())
                Fail(where + " points at no component");
            object = node->GetComponentAt(it->get<int>());
        }
        // A false result means the object is not of the handle's type, so the prefab is refused
        // rather than left with an unset handle.
        if (!pending.ref->Reset(object)) Fail(where + " points at an object of another type");
    }

    std::vector<PendingRef> refs;
};

class FieldWriter final : public FieldVisitor {
public:
    FieldWriter(json& out, const std::map<const Object*, json>& places) : out(out), places(places) {}

    void Field(std::string_view name, bool& v) override { out[std::string(name)] = v; }
    void Field(std::string_view name, int32_t& v) override { out[std::string(name)] = v; }
    void Field(std::string_view name, int64_t& v) override { out[std::string(name)] = v; }
    void Field(std::string_view name, float& v) override { out[std::string(name)] = Finite(name, v); }
    void Field(std::string_view name, double& v) override { out[std::string(name)] = Finite(name, v); }
    void Field(std::string_view name, std::string& v) override { out[std::string(name)] = v; }
    void Field(std::string_view name, Vector2& v) override { out[std::string(name)] = Array({v.x, v.y}); }
    void Field(std::string_view name, Vector3& v) override { out[std::string(name)] = Array({v.x, v.y, v.z}); }
    void Field(std::string_view name, Vector4& v) override { out[std::string(name)] = Array({v.x, v.y, v.z, v.w}); }
    void Field(std::string_view name, Quaternion& v) override { out[std::string(name)] = Array({v.x, v.y, v.z, v.w}); }
    void Field(std::string_view name, Color& v) override { out[std::string(name)] = Array({v.r, v.g, v.b, v.a}); }
    void Field(std::string_view name, Rect& v) override { out[std::string(name)] = Array({v.x, v.y, v.width, v.height}); }
    void Field(std::string_view name, std::vector<std::string>& v) override { out[std::string(name)] = v; }
    void Field(std::string_view name, ObjectRef& v) override {
        Object* target = v.GetObject();
        if (!target) {
            out[std::string(name)] = nullptr;
            return;
        }
        auto it = places.find(target);
        // Only objects under the written root have a place; a handle to anything else has no index
        // path to store.
        if (it == places.end()) Fail("field \"" + std::string(name) + "\" points outside the tree");
        out[std::string(name)] = it->second;
    }

private:
    // JSON has no NaN or infinity; such a value would not read back.
    template <typename F>
    static F Finite(std::string_view name, F v) {
        if (!std::isfinite(v)) Fail("field \"" + std::string(name) + "\" is not a finite number");
        return v;
    }

    json& out;
    const std::map<const Object*, json>& places;
};

// Records for the node, its components and its descendants the handle JSON that leads to them.
// path is shared by the whole recursion: each child index is pushed before the descent and popped
// after it, so the second child of the root's first child is stored as {"node": [0, 1]}.
void MapPlaces(const Node& node, std::vector<int>& path, std::map<const Object*, json>& places) {
    places[&node] = json{{"node", path}};
    for (int i = 0; i < node.ComponentCount(); ++i) places[node.GetComponentAt(i)] = json{{"node", path}, {"component", i}};
    for (int i = 0; i < node.ChildCount(); ++i) {
        path.push_back(i);
        MapPlaces(*node.Child(i), path, places);
        path.pop_back();
    }
}

json WriteNode(const Node& node, const std::map<const Object*, json>& places) {
    const Vector3 p = node.LocalPosition(), s = node.LocalScale();
    const Quaternion r = node.LocalRotation();
    json out{{"name", node.Name()},          {"active", node.ActiveSelf()},     {"layer", node.Layer()},
             {"tag", node.Tag()},            {"position", Array({p.x, p.y, p.z})}, {"rotation", Array({r.x, r.y, r.z, r.w})},
             {"scale", Array({s.x, s.y, s.z})}};
    // Starts as an empty array because a default json is null, which Fill refuses as not a list.
    json components = json::array();
    for (int i = 0; i < node.ComponentCount(); ++i) {
        Component* c = node.GetComponentAt(i);
        const std::string type = ComponentRegistry::NameOf(*c);
        if (type.empty()) Fail("a component of \"" + node.Name() + "\" has no registered type");
        // An object from the start, so a component without fields writes {} and not null, which
        // AddComponent would refuse.
        json fields = json::object();
        FieldWriter writer(fields, places);
        c->VisitFields(writer);
        components.push_back({{"type", type}, {"enabled", c->Enabled()}, {"fields", fields}});
    }
    json children = json::array();
    for (int i = 0; i < node.ChildCount(); ++i) children.push_back(WriteNode(*node.Child(i), places));
    out["components"] = std::move(components);
    out["children"] = std::move(children);
    return out;
}

}  // namespace

std::unique_ptr<Node> Read(std::span<const uint8_t> bytes) {
    const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) Fail("not valid JSON");
    try {
        return TreeReader().ReadRoot(doc);
    } catch (const json::exception& e) {
        // Library errors are turned into std::invalid_argument, the one type callers are told to
        // expect; Fail's own exceptions pass by both handlers untouched.
        Fail(e.what());
    } catch (const std::out_of_range& e) {
        Fail(e.what());
    }
}

std::string Write(const Node& root) {
    std::map<const Object*, json> places;
    std::vector<int> path;
    // The map must be complete before writing starts, since a handle may point at a node further
    // on in the tree.
    MapPlaces(root, path, places);
    return json{{"format", Version}, {"root", WriteNode(root, places)}}.dump();
}

}  // namespace zorvan::engine::PrefabFormat
