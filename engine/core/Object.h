#pragma once
// Engine objects: instance ids and weak handles. A handle resolves to null once its object
// is gone, so callers test liveness instead of keeping pointers that may dangle.
// Engine objects belong to the main thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::engine {

enum class HideFlags : uint32_t {
    None = 0,
    HideInHierarchy = 1,
    DontSave = 2,
    DontUnloadUnusedAsset = 4,
    HideAndDontSave = 7,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(HideFlags set, HideFlags flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

// Slot index and generation: a stale id never reaches the object that reused the slot.
struct ObjectId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

class Object;

namespace detail {
// 16 bytes: liveness checks of neighbouring objects share cache lines.
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct ObjectTable {
    std::vector<ObjectSlot> slots{1};  // slot 0 stays empty
    std::vector<std::string> names{1};  // by slot: objects stay small
    std::vector<uint32_t> free;
    size_t live = 0;
    int nextInstanceId = 1;
};
// Never destroyed, so objects that outlive static destruction still unregister safely.
// Find is inline: liveness checks sit on per-frame paths (tweens test their targets).
extern ObjectTable& objects;
}  // namespace detail

class Object {
public:
    Object();
    explicit Object(std::string name);
    // A copy gets the name and flags, and an identity of its own.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return instanceId; }
    ObjectId Id() const { return id; }
    const std::string& Name() const;
    void SetName(std::string value);
    HideFlags GetHideFlags() const { return hideFlags; }
    void SetHideFlags(HideFlags flags) { hideFlags = flags; }

    // The live object behind an id, or null.
    static Object* Find(ObjectId id) {
        const auto& slots = detail::objects.slots;
        if (id.index == 0 || id.index >= slots.size()) return nullptr;
        const detail::ObjectSlot& slot = slots[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    // Number of live engine objects (tests use it to prove nothing leaks).
    static size_t LiveCount();

private:
    void Register(std::string name);

    ObjectId id;
    int instanceId = 0;
    HideFlags hideFlags = HideFlags::None;
};

// A weak handle of no particular type. Remembers which types it may point at, so a
// field visitor can re-point it without knowing the type.
class ObjectRef {
public:
    Object* GetObject() const { return Object::Find(id); }
    bool Alive() const { return GetObject() != nullptr; }
    explicit operator bool() const { return Alive(); }
    ObjectId Id() const { return id; }
    // Points the handle at obj (null clears it); refused, returning false, for an object
    // of another type.
    bool Reset(Object* obj) {
        if (obj && !accepts(obj)) return false;
        id = obj ? obj->Id() : ObjectId{};
        return true;
    }
    bool operator==(const ObjectRef& o) const { return id == o.id; }

protected:
    using Accepts = bool (*)(const Object*);
    explicit ObjectRef(Accepts a) : accepts(a) {}

private:
    ObjectId id;
    Accepts accepts;
};

template <typename T>
class Ref : public ObjectRef {
public:
    Ref() : ObjectRef(&Accept) {}
    Ref(T* obj) : ObjectRef(&Accept) { Reset(obj); }  // NOLINT: implicit by design
    Ref(std::nullptr_t) : ObjectRef(&Accept) {}       // NOLINT

    // Null once the object is gone.
    T* Get() const { return static_cast<T*>(GetObject()); }
    // A call through a dead handle is refused with an error, never undefined behaviour.
    T* operator->() const {
        T* p = Get();
        if (!p) throw std::logic_error("the object behind this handle was destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }

private:
    static bool Accept(const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }
};

}  // namespace zorvan::engine
