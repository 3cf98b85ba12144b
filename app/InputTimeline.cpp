#include "engine/core/Files.h"
#include "app/InputTimeline.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {

bool ReachedTime(double now, double moment) {
    // Frame times are floats summed into a double: n frames of 0.02 s fall a little short of n * 0.02.
    // A relative allowance far above that rounding and far below any frame length absorbs it.
    return std::isfinite(moment) && now + 1e-9 + 1e-6 * std::abs(moment) >= moment;
}

namespace {

constexpr const char* kActions[] = {"key", "axis", "touch", "call", "set", "place", "quit"};

// The keys each action takes besides its own.
std::vector<std::string_view> ExtraKeys(std::string_view action) {
    if (action == "key") return {"down"};
    if (action == "axis") return {"value"};
    if (action == "touch") return {"phase", "pos"};
    if (action == "call") return {"method", "arg"};
    if (action == "set") return {"value"};
    if (action == "place") return {"to"};
    return {};
}

std::optional<float> FiniteNumber(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    double d = j.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return float(d);
}

// Writes fields for a "set" event: references are written as targets ("/Gate", "tag:Player",
// "Door"), and every problem is reported against the event.
class EventReader final : public FieldReader {
public:
    EventReader(const World& world, Content* content, const std::string& where)
        : world_(world), content_(content), where_(where) {}

    void Fail(std::string message) override {
        LogError(where_ + ": " + message + "; skipped");
        failed = true;
    }
    Object* ResolveObject(std::string_view reference) override {
        std::string why;
        auto target = Target::Parse(reference, Target::Syntax::Target, why);
        Object* o = target ? target->ResolveBase(world_, nullptr, &why) : nullptr;
        if (!o) Fail("reference '" + std::string(reference) + "': " + why);
        return o;
    }
    Template LoadTemplate(std::string_view path) override {
        if (!content_) {
            Fail("no content folder to load template '" + std::string(path) + "' from");
            return {};
        }
        ContentErrors errors;
        auto t = content_->LoadTemplate(std::string(path), errors);
        if (!t) {
            Fail("template '" + std::string(path) + "': " + (errors.empty() ? "cannot be loaded" : errors[0].ToString()));
            return {};
        }
        return Template(t);
    }
    std::shared_ptr<const void> LoadAsset(std::string_view path, std::type_index kind, const AssetLoad& load) override {
        if (!content_) {
            Fail("no content folder to load asset '" + std::string(path) + "' from");
            return nullptr;
        }
        std::string error;
        auto asset = content_->LoadAsset(std::string(path), kind, load, error);
        if (!asset) Fail("asset '" + std::string(path) + "': " + error);
        return asset;
    }

    bool failed = false;

private:
    const World& world_;
    Content* content_;
    const std::string& where_;
};

}  // namespace

bool InputTimeline::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string name = file.string();
    std::string error;
    auto json = ReadJsonFile(file, name, error);
    if (!json) {
        errors.push_back(error);
        return false;
    }
    return Read(*json, name, errors);
}

bool InputTimeline::Read(const Json& json, const std::string& name, std::vector<std::string>& errors) {
    size_t before = errors.size();
    events_.clear();
    pending_.clear();
    if (!json.is_object() || !json.contains("events") || !json["events"].is_array()) {
        errors.push_back(name + ": expected {\"events\": [ ... ]}");
        return false;
    }
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "events") errors.push_back(name + ": unknown key '" + it.key() + "'");
    const Json& list = json["events"];
    events_.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Event ev;
        ev.where = name + ": events[" + std::to_string(i) + "]";
        if (ReadEvent(list[i], ev, errors)) events_.push_back(std::move(ev));
    }
    if (errors.size() != before) {
        events_.clear();
        return false;
    }
    pending_.reserve(events_.size());
    for (uint32_t i = 0; i < events_.size(); ++i) pending_.push_back(i);
    RefreshNext();
    return true;
}

bool InputTimeline::ReadEvent(const Json& e, Event& ev, std::vector<std::string>& errors) {
    size_t before = errors.size();
    auto fail = [&](const std::string& key, const std::string& message) {
        errors.push_back(ev.where + (key.empty() ? "" : ": key '" + key + "'") + ": " + message);
    };
    if (!e.is_object()) {
        fail("", "expected an event object, got " + DescribeJsonType(e));
        return false;
    }

    std::string action;
    for (const char* a : kActions)
        if (e.contains(a)) {
            if (!action.empty()) {
                fail("", "has two actions, '" + action + "' and '" + a + "'; an event does one thing");
                return false;
            }
            action = a;
        }
    if (action.empty()) {
        fail("", "has no action (key, axis, touch, call, set, place or quit)");
        return false;
    }
    std::vector<std::string_view> extra = ExtraKeys(action);
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& k = it.key();
        if (k == "at" || k == "frame" || k == action || std::find(extra.begin(), extra.end(), k) != extra.end())
            continue;
        fail(k, "unknown key for a '" + action + "' event");
    }

    // when
    bool hasAt = e.contains("at"), hasFrame = e.contains("frame");
    if (hasAt == hasFrame) {
        fail("", hasAt ? "has both \"at\" and \"frame\"; give one" : "needs \"at\" (seconds) or \"frame\"");
    } else if (hasAt) {
        auto at = e["at"].is_number() ? std::optional<double>(e["at"].get<double>()) : std::nullopt;
        if (!at || !std::isfinite(*at) || *at < 0)
            fail("at", "expected seconds from the start, a number >= 0, got " +
                           (e["at"].is_number() ? e["at"].dump() : DescribeJsonType(e["at"])));
        else
            ev.at = *at;
    } else {
        const Json& f = e["frame"];
        if (!f.is_number_integer() || f.get<int64_t>() < 1)
            fail("frame", "expected a frame number >= 1 (frames count from 1), got " +
                              (f.is_number() ? f.dump() : DescribeJsonType(f)));
        else
            ev.frame = f.get<int64_t>(), ev.byFrame = true;
    }

    auto requireString = [&](const char* key) -> std::optional<std::string> {
        if (!e.contains(key)) {
            fail("", std::string("needs \"") + key + "\"");
            return std::nullopt;
        }
        if (!e[key].is_string() || e[key].get<std::string>().empty()) {
            fail(key, "expected a non-empty string, got " + DescribeJsonType(e[key]));
            return std::nullopt;
        }
        return e[key].get<std::string>();
    };
    auto readTarget = [&](const char* key, Target::Syntax syntax) -> std::optional<Target> {
        auto text = requireString(key);
        if (!text) return std::nullopt;
        std::string why;
        auto t = Target::Parse(*text, syntax, why);
        if (!t) fail(key, "'" + *text + "': " + why);
        return t;
    };

    if (action == "key") {
        ev.action = Action::Key;
        if (auto name = requireString("key")) ev.name = *name;
        if (!e.contains("down"))
            fail("", "needs \"down\": true or false");
        else if (!e["down"].is_boolean())
            fail("down", "expected true or false, got " + DescribeJsonType(e["down"]));
        else
            ev.down = e["down"].get<bool>();
    } else if (action == "axis") {
        ev.action = Action::Axis;
        if (auto name = requireString("axis")) ev.name = *name;
        if (!e.contains("value"))
            fail("", "needs \"value\"");
        else if (auto v = FiniteNumber(e["value"]))
            ev.value = *v;
        else
            fail("value", "expected a number, got " + DescribeJsonType(e["value"]));
    } else if (action == "touch") {
        ev.action = Action::Touch;
        const Json& id = e["touch"];
        if (!id.is_number_integer() || id.get<int64_t>() < 0 || id.get<int64_t>() > INT32_MAX)
            fail("touch", "expected a finger id, an integer >= 0, got " + DescribeJsonType(id));
        else
            ev.touch = id.get<int>();
        if (auto phase = requireString("phase")) {
            if (*phase == "began")
                ev.phase = TouchPhase::Began;
            else if (*phase == "moved")
                ev.phase = TouchPhase::Moved;
            else if (*phase == "ended")
                ev.phase = TouchPhase::Ended;
            else
                fail("phase", "'" + *phase + "' is not one of began, moved, ended");
        }
        if (e.contains("pos")) {
            const Json& p = e["pos"];
            auto x = p.is_array() && p.size() == 2 ? FiniteNumber(p[0]) : std::nullopt;
            auto y = p.is_array() && p.size() == 2 ? FiniteNumber(p[1]) : std::nullopt;
            if (x && y)
                ev.pos = vec2(*x, *y);
            else
                fail("pos", "expected screen pixels [x, y]");
        } else if (ev.phase != TouchPhase::Ended) {
            fail("", "needs \"pos\": [x, y]");
        }
    } else if (action == "call") {
        ev.action = Action::Call;
        ev.target = readTarget("call", Target::Syntax::Target);
        if (auto method = requireString("method")) ev.name = *method;
        if (e.contains("arg")) {
            ev.arg = e["arg"];
            ev.hasArg = true;
        }
    } else if (action == "set") {
        ev.action = Action::Set;
        ev.target = readTarget("set", Target::Syntax::Field);
        if (!e.contains("value")) {
            fail("", "needs \"value\"");
        } else {
            ev.arg = e["value"];
            ev.hasArg = true;
        }
    } else if (action == "place") {
        ev.action = Action::Place;
        ev.target = readTarget("place", Target::Syntax::Target);
        if (!e.contains("to")) {
            fail("", "needs \"to\": a target or [x, y, z]");
        } else if (e["to"].is_array()) {
            const Json& p = e["to"];
            bool ok = p.size() == 3;
            for (size_t i = 0; ok && i < 3; ++i) {
                auto c = FiniteNumber(p[i]);
                if (c)
                    ev.point[int(i)] = *c;
                else
                    ok = false;
            }
            if (!ok) fail("to", "expected a target or a world position [x, y, z]");
        } else {
            ev.to = readTarget("to", Target::Syntax::Target);
        }
    } else {
        ev.action = Action::Quit;
        if (!e["quit"].is_boolean() || !e["quit"].get<bool>()) fail("quit", "expected true");
    }
    return errors.size() == before;
}

void InputTimeline::RefreshNext() {
    nextFrame_ = std::numeric_limits<int64_t>::max();
    nextAt_ = std::numeric_limits<double>::infinity();
    for (uint32_t i : pending_) {
        const Event& ev = events_[i];
        if (ev.byFrame)
            nextFrame_ = std::min(nextFrame_, ev.frame);
        else
            nextAt_ = std::min(nextAt_, ev.at);
    }
}

void InputTimeline::Apply(World& world, InputState& input, FrameLoop& loop) {
    const Time& time = world.time();
    int64_t frame = time.frameCount();
    double now = time.unscaledTime();
    if (frame < nextFrame_ && !ReachedTime(now, nextAt_)) return;

    size_t kept = 0;
    bool quit = false;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Event& ev = events_[pending_[i]];
        bool due = !quit && (ev.byFrame ? ev.frame <= frame : ReachedTime(now, ev.at));
        if (!due) {
            pending_[kept++] = pending_[i];
            continue;
        }
        try {
            RunEvent(ev, world, input, loop);
        } catch (const std::exception& e) {
            LogError(ev.where + ": failed: " + e.what());
        }
        quit = ev.action == Action::Quit;  // the run ends with this frame; later events never come
    }
    pending_.resize(kept);
    RefreshNext();
}

void InputTimeline::RunEvent(const Event& ev, World& world, InputState& input, FrameLoop& loop) {
    auto skip = [&](const std::string& why) {
        LogWarning(ev.where + " (frame " + std::to_string(world.time().frameCount()) + "): " + why + "; skipped");
    };
    auto wrong = [&](const std::string& why) {
        LogError(ev.where + " (frame " + std::to_string(world.time().frameCount()) + "): " + why + "; skipped");
    };
    std::string why;
    switch (ev.action) {
        case Action::Key: input.SetKey(ev.name, ev.down); break;
        case Action::Axis: input.SetAxis(ev.name, ev.value); break;
        case Action::Touch: {
            vec2 pos = ev.pos ? *ev.pos : vec2(0, 0);
            if (!ev.pos)
                if (const Touch* t = input.FindTouch(ev.touch)) pos = t->position;
            input.SetTouch(ev.touch, ev.phase, pos);
            break;
        }
        case Action::Call: {
            const MethodInfo* method = nullptr;
            Component* c = ev.target->ResolveMethod(world, ev.name, &method, &why);
            if (!c) return skip("call " + ev.target->text() + "." + ev.name + ": " + why);
            Value arg;
            if (ev.hasArg) {
                auto v = ValueFromJson(ev.arg, method->arg);
                if (!v)
                    return wrong("operation '" + ev.name + "' of " + c->DisplayName() + " takes " +
                                 ArgKindName(method->arg) + ", \"arg\" is " + DescribeJsonType(ev.arg));
                arg = std::move(*v);
            } else if (method->arg != ArgKind::None) {
                return wrong("operation '" + ev.name + "' of " + c->DisplayName() + " takes " +
                             ArgKindName(method->arg) + "; give \"arg\"");
            }
            if (!CallMethod(*c, *method, arg, &why)) return wrong(why);
            break;
        }
        case Action::Set: {
            FieldSlot slot;
            if (!ev.target->ResolveField(world, slot, &why)) return skip("set " + ev.target->text() + ": " + why);
            auto* scenes = world.service<SceneManager>();
            std::string where = ev.where + " (set " + ev.target->text() + ")";
            EventReader reader(world, scenes ? &scenes->content() : nullptr, where);
            if (slot.index < 0) {
                slot.field->read(*slot.owner, ev.arg, reader);
            } else {
                // One element of a list: the list is written back whole with that element replaced.
                Json list = slot.field->write(*slot.owner);
                if (!list.is_array() || size_t(slot.index) >= list.size())
                    return skip("set " + ev.target->text() + ": the list has " +
                                std::to_string(list.is_array() ? list.size() : 0) + " elements");
                list[size_t(slot.index)] = ev.arg;
                slot.field->read(*slot.owner, list, reader);
            }
            break;
        }
        case Action::Place: {
            Object* o = ev.target->ResolveBase(world, nullptr, &why);
            if (!o) return skip("place " + ev.target->text() + ": " + why);
            vec3 p = ev.point;
            if (ev.to) {
                Object* onto = ev.to->ResolveBase(world, nullptr, &why);
                if (!onto) return skip("place onto " + ev.to->text() + ": " + why);
                p = onto->transform().position();
            }
            if (place)
                place(*o, p);
            else
                o->transform().SetPosition(p);
            break;
        }
        case Action::Quit: loop.RequestQuit(); break;
    }
}

}  // namespace kw
