// The state every ZorvanTextRenderer shares: the generator pool, the raster size per dynamic
// font, the atlas revision per font and the renderers listening for each font's rebuilds.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "src/text/ZorvanTextRenderer.h"

namespace zorvan {
namespace {

using engine::Font;

// Packs the generation into the high 32 bits and the index into the low ones: index 5 with
// generation 2 gives 0x200000005. An object that reuses an index under a new generation therefore
// gets a fresh key. InvalidateFontListeners unpacks this layout, so both must change together.
uint64_t Key(engine::ObjectId id) { return (uint64_t(id.generation) << 32) | id.index; }

struct Shared {
    std::vector<std::unique_ptr<engine::TextGenerator>> TextGeneratorPool;  // a stack: the back is the top
    // Font key to the keys of its subscribed renderers. Emptied sets are erased, so an empty map
    // means nobody listens.
    std::unordered_map<uint64_t, std::unordered_set<uint64_t>> FontListeners;
    std::unordered_map<uint64_t, int> FontTextureRevisions;
    // Largest size requested so far per dynamic font; at least 1, and it only grows until
    // ResetSharedState.
    std::unordered_map<uint64_t, int> SharedDynamicFontQualities;
    bool fontTextureCallbackRegistered = false;
    engine::Event<Font*>::Token callbackToken = 0;
};

Shared& shared() {
    static Shared s;
    return s;
}

}  // namespace

// textLength sizes only a newly made generator, with 64 as the floor; a pooled one is handed out
// whatever its capacity. The caller owns the result.
std::unique_ptr<engine::TextGenerator> ZorvanTextRenderer::RentTextGenerator(int textLength) {
    auto& pool = shared().TextGeneratorPool;
    if (pool.empty()) return std::make_unique<engine::TextGenerator>(std::max(64, textLength));
    std::unique_ptr<engine::TextGenerator> generator = std::move(pool.back());
    pool.pop_back();
    generator->Invalidate();
    return generator;
}

// Takes ownership and ignores null. When the pool is full the generator is disposed and destroyed
// here.
void ZorvanTextRenderer::ReturnTextGenerator(std::unique_ptr<engine::TextGenerator> generator) {
    if (!generator) return;
    generator->Invalidate();
    auto& pool = shared().TextGeneratorPool;
    if (static_cast<int>(pool.size()) >= MaxPooledTextGenerators) {
        generator->Dispose();
        return;
    }
    pool.push_back(std::move(generator));
}

int ZorvanTextRenderer::PooledTextGeneratorCount() { return static_cast<int>(shared().TextGeneratorPool.size()); }

// With 32 stored, a request for 24 gets 32, while a request for 48 stores 48 and invalidates the
// font's listeners. The first request stores its size without telling anyone. Null and static
// fonts just get the request, raised to at least 1.
int ZorvanTextRenderer::ResolveDynamicFontQuality(Font* font, int requestedQuality) {
    const int r = std::max(1, requestedQuality);
    if (!font || !font->Dynamic()) return r;
    auto& qualities = shared().SharedDynamicFontQualities;
    auto it = qualities.find(Key(font->Id()));
    if (it != qualities.end() && it->second >= r) return it->second;
    const bool hadValue = it != qualities.end() && it->second > 0;
    // Stored before the listeners run, so one that asks for this size again finds it and starts no
    // second round.
    qualities[Key(font->Id())] = r;
    // Every renderer of the font regenerates at the new, larger size.
    if (hadValue) InvalidateDynamicFontCaches(font);
    return r;
}

int ZorvanTextRenderer::GetSharedDynamicFontQuality(Font* font, int fallback) {
    if (font) {
        auto& qualities = shared().SharedDynamicFontQualities;
        if (auto it = qualities.find(Key(font->Id())); it != qualities.end()) return it->second;
    }
    return std::max(1, fallback);
}

int ZorvanTextRenderer::GetFontTextureRevision(Font* font) {
    if (!font) return 0;
    auto& revisions = shared().FontTextureRevisions;
    auto it = revisions.find(Key(font->Id()));
    return it == revisions.end() ? 0 : it->second;
}

void ZorvanTextRenderer::BumpFontTextureRevision(Font* font) {
    // A new entry starts at 0, so the first bump gives 1, which differs from the 0 reported for a
    // font without an entry.
    if (font) ++shared().FontTextureRevisions[Key(font->Id())];
}

void ZorvanTextRenderer::InvalidateFontListeners(Font* font) {
    if (!font) return;
    auto& listeners = shared().FontListeners;
    auto it = listeners.find(Key(font->Id()));
    if (it == listeners.end()) return;
    // A copy: a renderer told may subscribe or unsubscribe.
    const std::vector<uint64_t> ids(it->second.begin(), it->second.end());
    for (uint64_t id : ids) {
        const engine::ObjectId oid{static_cast<uint32_t>(id & 0xFFFFFFFFu), static_cast<uint32_t>(id >> 32)};
        // An id that no longer finds a ZorvanTextRenderer is skipped.
        if (auto* renderer = dynamic_cast<ZorvanTextRenderer*>(engine::Object::Find(oid)))
            renderer->OnFontTextureRebuilt(font);
    }
}

void ZorvanTextRenderer::InvalidateDynamicFontCaches(Font* font) {
    if (!font || !font->Dynamic()) return;
    // The revision moves first, so a listener that reads it sees the new number.
    BumpFontTextureRevision(font);
    InvalidateFontListeners(font);
}

void ZorvanTextRenderer::OnAnyFontTextureRebuilt(Font* rebuiltFont) {
    if (!rebuiltFont) return;
    BumpFontTextureRevision(rebuiltFont);
    InvalidateFontListeners(rebuiltFont);
}

bool ZorvanTextRenderer::FontTextureCallbackRegistered() { return shared().fontTextureCallbackRegistered; }

size_t ZorvanTextRenderer::FontListenerCount(Font* font) {
    if (!font) return 0;
    auto& listeners = shared().FontListeners;
    auto it = listeners.find(Key(font->Id()));
    return it == listeners.end() ? 0 : it->second.size();
}

// Brings the subscription in line with the current font and enabled state; with nothing changed it
// does nothing. Only an active renderer with a dynamic font is listed.
void ZorvanTextRenderer::UpdateFontTextureSubscription() {
    Font* f = m_Font.Get();
    Font* wanted = IsActiveAndEnabled() && f && f->Dynamic() ? f : nullptr;
    const engine::ObjectId wantedId = wanted ? wanted->Id() : engine::ObjectId{};
    if (wantedId == subscribedFont) return;
    Shared& s = shared();
    if (subscribedFont != engine::ObjectId{}) {
        if (auto it = s.FontListeners.find(Key(subscribedFont)); it != s.FontListeners.end()) {
            it->second.erase(Key(Id()));
            if (it->second.empty()) s.FontListeners.erase(it);
        }
        // The engine callback lives only while some font has a listener. A sole listener that
        // changes fonts removes it here and adds it again below.
        if (s.FontListeners.empty() && s.fontTextureCallbackRegistered) {
            Font::TextureRebuilt().Remove(s.callbackToken);
            s.callbackToken = 0;
            s.fontTextureCallbackRegistered = false;
        }
    }
    if (wanted) {
        if (!s.fontTextureCallbackRegistered) {
            s.callbackToken = Font::TextureRebuilt().Add(&ZorvanTextRenderer::OnAnyFontTextureRebuilt);
            s.fontTextureCallbackRegistered = true;
        }
        s.FontListeners[Key(wantedId)].insert(Key(Id()));
    }
    subscribedFont = wantedId;
}

void ZorvanTextRenderer::ResetSharedState() {
    Shared& s = shared();
    // Must come before the reset, which overwrites the token needed for removal.
    if (s.fontTextureCallbackRegistered) Font::TextureRebuilt().Remove(s.callbackToken);
    s = Shared{};
}

}  // namespace zorvan
