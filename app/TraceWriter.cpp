/*
 * Turns item texts into JSON trace lines in two stages, so that the parsing is done once and not
 * in every frame. Add sorts each text into a kind and stores it with a ready-made JSON key.
 * WriteFrame then starts line_ afresh, puts the globals first and, for each item, its key followed
 * by what AppendValue adds. Objects and fields are looked up again in each traced frame, because
 * they may come and go. The JSON is put together by hand from the Append helpers, which add to the
 * end of the string they are given.
 */
#include "app/TraceWriter.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "platform/SettingsStore.h"

namespace kw {
namespace {

constexpr std::string_view kSettingsPrefix = "settings:";
constexpr std::string_view kMixerPrefix = "mixer:";

// Uses to_chars because it ignores the locale, so the decimal separator is a point everywhere.
// Large values switch to an exponent, which JSON also accepts: 1234567 prints as 1.23457e+06.
void AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";  // JSON has no NaN or infinity
        return;
    }
    // Without this, to_chars would print negative zero as "-0", and two runs differing only in the
    // sign of a zero would give different traces.
    if (v == 0) {  // also -0
        out += '0';
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, r.ptr);
}

template <class Int>
void AppendInteger(std::string& out, Int v) {
    // The longest 64-bit values take 20 characters, sign included, so 24 are enough and the result
    // of to_chars needs no check.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // Made unsigned because char may be signed: bytes from 0x80 up would then be negative,
        // pass the test below 0x20 and be escaped. As it is they are copied unchanged, which keeps
        // UTF-8 text intact.
        unsigned char u = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void AppendVector(std::string& out, vec3 v) {
    out += '[';
    AppendNumber(out, v.x);
    out += ", ";
    AppendNumber(out, v.y);
    out += ", ";
    AppendNumber(out, v.z);
    out += ']';
}

// Walks the value itself instead of calling the library's dump, so that numbers nested in lists
// and objects also go through AppendNumber and print like the rest of the line.
void AppendJson(std::string& out, const Json& j) {
    switch (j.type()) {
        case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: AppendInteger(out, j.get<int64_t>()); break;
        case Json::value_t::number_unsigned: AppendInteger(out, j.get<uint64_t>()); break;
        case Json::value_t::number_float: AppendNumber(out, j.get<double>()); break;
        case Json::value_t::string: AppendString(out, j.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& e : j) {
                if (!first) out += ", ";
                first = false;
                AppendJson(out, e);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                AppendString(out, it.key());
                out += ": ";
                AppendJson(out, it.value());
            }
            out += '}';
            break;
        }
        // Takes null itself and the library's remaining types, binary and discarded.
        default: out += "null"; break;
    }
}

int ActiveBuildIndex(const World& world) {
    auto* scenes = world.service<SceneManager>();
    return scenes ? scenes->activeBuildIndex() : -1;
}

}  // namespace

TraceWriter::TraceWriter() { line_.reserve(1024); }

// The order of the tests decides what a text means: a global's name or a known prefix wins over a
// component type of the same name, and only what is left goes to Target::Parse. An item is added
// only once it has been read in full, so a failed call leaves the list as it was.
bool TraceWriter::Add(std::string_view text, std::string& error) {
    Item item;
    for (const Item& other : items_)
        if (other.text == text) {
            error = "is given twice";  // a line's values are keyed by the item's text
            return false;
        }
    item.text = std::string(text);
    // The 4 are the two quotes, the colon and the space; a text with escapes simply grows the
    // string.
    item.key.reserve(text.size() + 4);
    AppendString(item.key, text);
    item.key += ": ";
    struct Global {
        std::string_view name;
        Kind kind;
    };
    static constexpr Global kGlobals[] = {{"frame", Kind::Frame},
                                          {"time", Kind::Time},
                                          {"unscaledTime", Kind::UnscaledTime},
                                          {"timeScale", Kind::TimeScale},
                                          {"scene", Kind::Scene}};
    for (const Global& g : kGlobals)
        if (text == g.name) {
            item.kind = g.kind;
            items_.push_back(std::move(item));
            return true;
        }
    for (auto [prefix, kind] : {std::pair{kSettingsPrefix, Kind::Settings}, std::pair{kMixerPrefix, Kind::Mixer}})
        if (text.starts_with(prefix)) {
            if (text.size() == prefix.size()) {
                error = "\"" + std::string(prefix) + "\" needs a name after it";
                return false;
            }
            item.kind = kind;
            // The name is everything after the prefix, further colons included: "settings:a:b"
            // gives "a:b".
            item.name = std::string(text.substr(prefix.size()));
            items_.push_back(std::move(item));
            return true;
        }
    item.kind = Kind::Value;
    item.target = Target::Parse(text, Target::Syntax::TraceItem, error);
    if (!item.target) return false;
    items_.push_back(std::move(item));
    return true;
}

void TraceWriter::WarnUnknownTypes() const {
    for (const Item& item : items_)
        if (item.target)
            if (const std::string* type = item.target->UnknownType())
                LogWarning("trace item '" + item.target->text() + "': no component type '" + *type +
                           "' is registered; it traces null");
}

bool TraceWriter::WriteFrame(const World& world, std::ostream& out) {
    const Time& time = world.time();
    int64_t frame = time.frameCount();
    // every_ is at least 1, so the remainder is always defined. With 10, frames 0, 10 and 20 are
    // traced. Returning here leaves line_ as it was, so line() still gives the last line built.
    if (items_.empty() || frame % every_ != 0) return false;  // a run without trace items writes nothing

    line_.clear();
    line_ += "{\"frame\": ";
    AppendInteger(line_, frame);
    line_ += ", \"time\": ";
    AppendNumber(line_, time.frameTime());
    line_ += ", \"unscaledTime\": ";
    AppendNumber(line_, time.unscaledTime());
    line_ += ", \"timeScale\": ";
    AppendNumber(line_, time.timeScale());
    line_ += ", \"scene\": ";
    AppendInteger(line_, ActiveBuildIndex(world));
    line_ += ", \"values\": {";
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) line_ += ", ";
        line_ += items_[i].key;
        AppendValue(items_[i], world);
    }
    line_ += "}}";
    out.write(line_.data(), std::streamsize(line_.size()));
    out.put('\n');
    return true;
}

// Every path has to append exactly one JSON value, since WriteFrame has already written the key;
// adding nothing would break the whole line.
void TraceWriter::AppendValue(const Item& item, const World& world) {
    const Time& time = world.time();
    switch (item.kind) {
        case Kind::Frame: AppendInteger(line_, time.frameCount()); return;
        case Kind::Time: AppendNumber(line_, time.frameTime()); return;
        case Kind::UnscaledTime: AppendNumber(line_, time.unscaledTime()); return;
        case Kind::TimeScale: AppendNumber(line_, time.timeScale()); return;
        case Kind::Scene: AppendInteger(line_, ActiveBuildIndex(world)); return;
        case Kind::Settings: {
            auto* store = world.service<SettingsStore>();
            std::optional<int> v = store ? store->Find(item.name) : std::nullopt;
            if (v)
                AppendInteger(line_, *v);
            else
                line_ += "null";
            return;
        }
        case Kind::Mixer: {
            // Calling an empty std::function throws, so it is tested first.
            std::optional<float> v = mixerParameter ? mixerParameter(item.name) : std::nullopt;
            if (v)
                AppendNumber(line_, *v);
            else
                line_ += "null";
            return;
        }
        case Kind::Value: break;
    }

    // Set for every Value item, because Add stores one only after its target has been parsed.
    const Target& target = *item.target;
    if (target.part() == ObjectPart::None) {
        FieldSlot slot;
        if (!target.ResolveField(world, slot)) {
            line_ += "null";
            return;
        }
        // The whole field is converted even when one element is wanted. For slot.index 3 the value
        // must be an array of at least 4 elements; a shorter list traces null.
        Json value = slot.field->write(*slot.owner);
        if (slot.index < 0)
            AppendJson(line_, value);
        else if (value.is_array() && size_t(slot.index) < value.size())
            AppendJson(line_, value[size_t(slot.index)]);
        else
            line_ += "null";
        return;
    }
    Object* o = target.ResolveObject(world);
    if (!o) {
        line_ += "null";
        return;
    }
    const Transform& t = o->transform();
    switch (target.part()) {
        case ObjectPart::Position: AppendVector(line_, t.position()); break;
        case ObjectPart::LocalPosition: AppendVector(line_, t.localPosition()); break;
        case ObjectPart::Rotation: AppendVector(line_, t.eulerAngles()); break;
        case ObjectPart::LocalRotation: AppendVector(line_, t.localEulerAngles()); break;
        case ObjectPart::Scale: AppendVector(line_, t.localScale()); break;
        case ObjectPart::Active: line_ += o->activeInHierarchy() ? "true" : "false"; break;
        case ObjectPart::None: break;
    }
}

}  // namespace kw
