#include "engine/core/Object.h"

#include <vector>

namespace zorvan::engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    std::string name;
};

struct Registry {
    std::vector<Slot> slots{1};  // slot 0 stays empty
    std::vector<uint32_t> free;
    size_t live = 0;
    int nextInstanceId = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Object::Object() { Register({}); }
Object::Object(std::string n) { Register(std::move(n)); }
Object::Object(const Object& other) : hideFlags(other.hideFlags) { Register(other.Name()); }

const std::string& Object::Name() const { return registry().slots[id.index].name; }
void Object::SetName(std::string value) { registry().slots[id.index].name = std::move(value); }

void Object::Register(std::string name) {
    Registry& r = registry();
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
    }
    r.slots[index].object = this;
    r.slots[index].name = std::move(name);
    id = ObjectId{index, r.slots[index].generation};
    instanceId = r.nextInstanceId++;
    ++r.live;
}

Object::~Object() {
    Registry& r = registry();
    Slot& slot = r.slots[id.index];
    slot.object = nullptr;
    slot.name = std::string();
    ++slot.generation;
    r.free.push_back(id.index);
    --r.live;
}

Object* Object::Find(ObjectId id) {
    const Registry& r = registry();
    if (id.index == 0 || id.index >= r.slots.size()) return nullptr;
    const Slot& slot = r.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

size_t Object::LiveCount() { return registry().live; }

}  // namespace zorvan::engine
