/*
 * Enters each engine object in a shared table and removes it again, so that an id can be tested
 * after its object is gone. Construction takes a freed slot if there is one and otherwise grows
 * the table; names sit in a parallel array under the same index.
 */
#include "engine/core/Object.h"

namespace zorvan::engine {

detail::ObjectTable& detail::objects = *new detail::ObjectTable;

Object::Object() { Register({}); }
Object::Object(std::string n) { Register(std::move(n)); }
Object::Object(const Object& other) : hideFlags(other.hideFlags) { Register(other.Name()); }

const std::string& Object::Name() const { return detail::objects.names[id.index]; }
void Object::SetName(std::string value) { detail::objects.names[id.index] = std::move(value); }

void Object::Register(std::string name) {
    detail::ObjectTable& r = detail::objects;
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
        r.names.emplace_back();
    }
    r.slots[index].object = this;
    r.names[index] = std::move(name);
    id = ObjectId{index, r.slots[index].generation};
    instanceId = r.nextInstanceId++;
    ++r.live;
}

Object::~Object() {
    detail::ObjectTable& r = detail::objects;
    detail::ObjectSlot& slot = r.slots[id.index];
    slot.object = nullptr;
    r.names[id.index] = std::string();
    // Makes old ids stale: after slot 3 is freed at generation 1, its next object gets {3, 2}, and
    // {3, 1} no longer matches.
    ++slot.generation;
    r.free.push_back(id.index);
    --r.live;
}

size_t Object::LiveCount() { return detail::objects.live; }

}  // namespace zorvan::engine
