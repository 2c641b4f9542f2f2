// The manifest read straight from the reader's events, without a document tree: every start
// reads three manifests of a few hundred entries, and an insertion-ordered tree looks each
// new member up among the ones before it. What it accepts, what it keeps and each error text
// are those of reading the tree and then walking it: the text's syntax first, then its depth,
// then the members in the order Version, Items, and per item Name, Hash, CRC, Size. A member
// given twice counts with its last value, an item key given twice keeps its first place.
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/codec/Json.h"
#include "src/hotupdate/UpdateManifest.h"

namespace zorvan {

namespace {

using Json = engine::codec::Json::Value;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// What the record needs to know of one JSON value.
struct Scalar {
    enum Kind { Absent, Null, Text, Signed, Unsigned, Other } kind = Absent;
    std::string text;
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;

    static Scalar Of(Kind kind) {
        Scalar s;
        s.kind = kind;
        return s;
    }
};

std::string TextOf(const Scalar& value, const char* member, const std::string& where) {
    if (value.kind == Scalar::Absent || value.kind == Scalar::Null) return {};
    if (value.kind != Scalar::Text) Fail(where + "." + member + " is not a string");
    return value.text;
}

template <typename T>
T IntegerOf(const Scalar& value, const char* member, const std::string& where) {
    if (value.kind == Scalar::Absent) return 0;
    auto bad = [&] {
        const char* kind = std::numeric_limits<T>::is_signed ? "a signed " : "an unsigned ";
        Fail(where + "." + member + " is not " + kind + std::to_string(sizeof(T) * 8) + "-bit integer");
    };
    if (value.kind == Scalar::Unsigned) {
        if (value.unsignedValue > static_cast<uint64_t>(std::numeric_limits<T>::max())) bad();
        return static_cast<T>(value.unsignedValue);
    }
    if (value.kind == Scalar::Signed) {
        const int64_t v = value.signedValue;
        if (v < static_cast<int64_t>(std::numeric_limits<T>::min())) bad();
        if (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())) bad();
        return static_cast<T>(v);
    }
    bad();
    return 0;
}

// A value that is an object with members of interest, or something else.
enum class Shape { Absent, Null, Object, Other };

struct Entry {
    std::string key;
    Shape shape = Shape::Absent;
    Scalar name, hash, crc, size;
};

// Events of the reader (nlohmann's SAX interface) gathered into what the record needs.
class ManifestEvents {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return Value(Scalar::Of(Scalar::Null), Shape::Null); }
    bool boolean(bool) { return Value(Scalar::Of(Scalar::Other), Shape::Other); }
    bool number_integer(number_integer_t v) {
        Scalar s = Scalar::Of(Scalar::Signed);
        s.signedValue = v;
        return Value(std::move(s), Shape::Other);
    }
    bool number_unsigned(number_unsigned_t v) {
        Scalar s = Scalar::Of(Scalar::Unsigned);
        s.unsignedValue = v;
        return Value(std::move(s), Shape::Other);
    }
    bool number_float(number_float_t, const string_t&) { return Value(Scalar::Of(Scalar::Other), Shape::Other); }
    bool string(string_t& v) {
        Scalar s = Scalar::Of(Scalar::Text);
        s.text = std::move(v);
        return Value(std::move(s), Shape::Other);
    }
    bool binary(binary_t&) { return Value(Scalar::Of(Scalar::Other), Shape::Other); }

    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& k) {
        CheckDepth();
        target = Target::None;
        switch (frames.back()) {
            case Frame::Root:
                if (k == "Version") target = Target::Version;
                else if (k == "Items") target = Target::Items;
                break;
            case Frame::Items: {
                auto [it, added] = entryIndex.try_emplace(k, entries.size());
                current = it->second;
                if (added) {
                    entries.emplace_back().key = std::move(k);
                } else {
                    Entry& again = entries[current];  // the last value counts
                    again.shape = Shape::Absent;
                    again.name = again.hash = again.crc = again.size = Scalar();
                }
                target = Target::Entry;
                break;
            }
            case Frame::Item:
                if (k == "Name") target = Target::Name;
                else if (k == "Hash") target = Target::Hash;
                else if (k == "CRC") target = Target::Crc;
                else if (k == "Size") target = Target::Size;
                break;
            case Frame::Skip:
                break;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        syntaxError = e.what();
        return false;
    }

    UpdateManifestPtr Build() {
        if (!syntaxError.empty()) Fail(syntaxError);
        if (tooDeep)
            Fail("JSON nesting exceeds the limit of " + std::to_string(engine::codec::Json::MaxDepth) + " levels");
        if (rootShape == Shape::Null) return nullptr;
        if (rootShape != Shape::Object) Fail("the manifest is not a JSON object");
        auto manifest = std::make_shared<UpdateManifest>();
        manifest->Version = IntegerOf<int32_t>(version, "Version", "manifest");
        if (itemsShape == Shape::Absent || itemsShape == Shape::Null) return manifest;
        if (itemsShape != Shape::Object) Fail("manifest.Items is not an object");
        manifest->Items.emplace();
        for (Entry& entry : entries) {
            if (entry.shape == Shape::Null) {
                manifest->Items->Append(std::move(entry.key), nullptr);
                continue;
            }
            const std::string where = "Items[\"" + entry.key + "\"]";
            if (entry.shape != Shape::Object) Fail(where + " is not an object");
            auto item = std::make_shared<UpdateItem>();
            item->Name = TextOf(entry.name, "Name", where);
            item->Hash = TextOf(entry.hash, "Hash", where);
            item->CRC = IntegerOf<uint32_t>(entry.crc, "CRC", where);
            item->Size = IntegerOf<int64_t>(entry.size, "Size", where);
            manifest->Items->Append(std::move(entry.key), std::move(item));
        }
        return manifest;
    }

private:
    enum class Frame { Root, Items, Item, Skip };
    enum class Target { Root, None, Version, Items, Entry, Name, Hash, Crc, Size };

    // The document tree would refuse the value; the text is refused once it has been read.
    void CheckDepth() {
        if (frames.size() >= static_cast<size_t>(engine::codec::Json::MaxDepth)) tooDeep = true;
    }

    // A scalar, or a container as it opens (shape Object for objects).
    bool Value(Scalar scalar, Shape shape) {
        CheckDepth();
        switch (target) {
            case Target::Root: rootShape = shape; break;
            case Target::Version: version = std::move(scalar); break;
            case Target::Items:
                itemsShape = shape;
                entries.clear();  // a second "Items" replaces the first
                entryIndex.clear();
                break;
            case Target::Entry: entries[current].shape = shape; break;
            case Target::Name: entries[current].name = std::move(scalar); break;
            case Target::Hash: entries[current].hash = std::move(scalar); break;
            case Target::Crc: entries[current].crc = std::move(scalar); break;
            case Target::Size: entries[current].size = std::move(scalar); break;
            case Target::None: break;
        }
        target = Target::None;  // array elements and anything after a value go nowhere until a key
        return true;
    }

    bool Open(bool object) {
        const Target into = target;
        Value(Scalar::Of(Scalar::Other), object ? Shape::Object : Shape::Other);
        Frame frame = Frame::Skip;
        if (object && into == Target::Root) frame = Frame::Root;
        else if (object && into == Target::Items) frame = Frame::Items;
        else if (object && into == Target::Entry) frame = Frame::Item;
        frames.push_back(frame);
        target = Target::None;
        return true;
    }

    bool Close() {
        frames.pop_back();
        target = Target::None;
        return true;
    }

    std::vector<Frame> frames;
    Target target = Target::Root;
    bool tooDeep = false;
    std::string syntaxError;
    Shape rootShape = Shape::Absent;
    Scalar version;
    Shape itemsShape = Shape::Absent;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> entryIndex;
    size_t current = 0;
};

}  // namespace

UpdateManifestPtr UpdateManifestJson::Read(std::string_view json) {
    if (json.size() > MaxManifestBytes)
        Fail("manifest text of " + std::to_string(json.size()) + " bytes exceeds the limit of " +
             std::to_string(MaxManifestBytes));
    ManifestEvents events;
    Json::sax_parse(json.begin(), json.end(), &events);
    return events.Build();
}

}  // namespace zorvan
