#pragma once
// Ordered callbacks called over a snapshot: a listener added or removed while a notice runs
// (by itself or by another listener) takes effect from the next notice on.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zorvan {

template <typename... Args>
class ChangeListeners {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    // 0 for an empty handler, which is not kept.
    Token Add(Handler handler) {
        if (!handler) return 0;
        entries.push_back({++lastToken, std::make_shared<const Handler>(std::move(handler))});
        return lastToken;
    }

    void Remove(Token token) {
        std::erase_if(entries, [token](const Entry& e) { return e.token == token; });
    }

    void Clear() { entries.clear(); }
    size_t Count() const { return entries.size(); }

    void Invoke(Args... args) const {
        // Shared handlers: one removed during the walk stays alive until its call returns.
        const std::vector<Entry> snapshot = entries;
        for (const Entry& e : snapshot) (*e.handler)(args...);
    }

private:
    struct Entry {
        Token token;
        std::shared_ptr<const Handler> handler;
    };

    std::vector<Entry> entries;
    Token lastToken = 0;
};

}  // namespace zorvan
