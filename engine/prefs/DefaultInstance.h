#pragma once
// The process-wide store of one kind, which the application points at its data folder.
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zorvan::engine::detail {

template <typename Store>
class DefaultInstance {
public:
    explicit DefaultInstance(const char* kind) : kind(kind) {}

    Store& Get() const {
        std::lock_guard lock(mutex);
        if (!store) throw std::logic_error(std::string(kind) + "::Default() used before " + kind + "::OpenDefault()");
        return *store;
    }

    // The previous store is saved and closed outside the lock.
    Store& Replace(std::unique_ptr<Store> next) {
        std::unique_lock lock(mutex);
        std::swap(store, next);
        Store& current = *store;
        lock.unlock();
        next.reset();
        return current;
    }

    void Close() {
        std::unique_ptr<Store> old;
        std::lock_guard lock(mutex);
        std::swap(store, old);
    }

private:
    const char* kind;
    mutable std::mutex mutex;
    std::unique_ptr<Store> store;
};

}  // namespace zorvan::engine::detail
