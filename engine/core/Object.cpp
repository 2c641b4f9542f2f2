#include "engine/core/Object.h"

#include <vector>

namespace zorvan::engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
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

Object::Object() { Register(); }
Object::Object(std::string n) : name(std::move(n)) { Register(); }
Object::Object(const Object& other) : name(other.name), hideFlags(other.hideFlags) { Register(); }

void Object::Register() {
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
    id = ObjectId{index, r.slots[index].generation};
    instanceId = r.nextInstanceId++;
    ++r.live;
}

Object::~Object() {
    Registry& r = registry();
    Slot& slot = r.slots[id.index];
    slot.object = nullptr;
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
