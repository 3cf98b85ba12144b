/*
 * Plays a scripted list of events into a run. Load and Read take a JSON object and pass its events
 * list to ReadEvents, where an EventParser turns each entry into an Event; one bad entry rejects
 * the whole list, so RunEvent can rely on the fields its action needs. Apply picks the events
 * whose frame number or unscaled time has come and hands them to RunEvent, which feeds the input
 * state or acts on the world and the loop. RefreshNext keeps the earliest moment still to come,
 * which lets Apply return at once on frames with nothing due.
 */
#include "app/InputTimeline.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/app/FrameLoop.h"
#include "engine/core/JsonNumbers.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {

// True once now has come up to moment, give or take the allowance. For moment 2 that is about
// 0.000002, so 1.999999 counts as reached and 1.99999 does not. An infinite moment is never
// reached, which RefreshNext uses to mean that no timed event is left.
bool ReachedTime(double now, double moment) {
    // Frame times are floats summed into a double: n frames of 0.02 s fall a little short of n * 0.02.
    // A relative allowance far above that rounding and far below any frame length absorbs it.
    return std::isfinite(moment) && now + 1e-9 + 1e-6 * std::abs(moment) >= moment;
}

namespace {

// Writes fields for a "set" event: references are written as targets ("/Gate", "tag:Player",
// "Door"), and every problem is reported against the event.
class EventReader final : public FieldReader {
public:
    // where is kept as a reference, so the string must outlive the reader. content may be null,
    // and then templates and assets are reported as failures.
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
        // Loading can collect several errors; the message carries just the first.
        if (!t) {
            Fail("template '" + std::string(path) +
                 "': " + (errors.empty() ? "cannot be loaded" : errors[0].ToString()));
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

// Reads one event object, reporting every problem against the event and, where there is one, its
// key: first which action it does, then its keys, its moment and the action's own keys.
class InputTimeline::EventParser {
public:
    EventParser(const Json& json, Event& event, std::vector<std::string>& errors)
        : json_(json), event_(event), errors_(errors) {}

    // True when the event was read without a problem.
    bool Read() {
        // Errors of earlier entries may already be in the list, so success means that the count
        // has not grown: 2 before and 2 after is a success, 2 and 3 is not.
        const size_t before = errors_.size();
        if (!json_.is_object()) {
            Fail("", "expected an event object, got " + DescribeJsonType(json_));
            return false;
        }
        // Without a single action there is no telling which keys belong, so reading ends here. The
        // later steps go on after a problem, so that one load can show several mistakes of an
        // entry.
        const ActionSyntax* action = ReadAction();
        if (!action) return false;
        CheckKeys(*action);
        ReadMoment();
        event_.action = action->action;
        (this->*action->read)();
        return errors_.size() == before;
    }

private:
    // An action: the key that names it, the other keys it takes and how they are read.
    struct ActionSyntax {
        const char* name;
        Action action;
        // Keys allowed besides name, "at" and "frame". Optional ones are listed too; the read
        // method reports a required one that is missing.
        std::vector<std::string_view> keys;
        void (EventParser::*read)();
    };
    static const ActionSyntax kActions[];

    // With the file name in front a message reads like "run.json: events[3]: key 'at': expected
    // ..."; an empty key leaves the key part out, for problems of the whole entry.
    void Fail(const std::string& key, const std::string& message) {
        errors_.push_back(event_.where + (key.empty() ? "" : ": key '" + key + "'") + ": " + message);
    }

    // The one action key of the event; nullptr when it has none or several.
    const ActionSyntax* ReadAction();

    // Lets both "at" and "frame" pass since ReadMoment judges them. A misspelt or misplaced key,
    // such as "pos" in a mouse event, is an error and not silently ignored.
    void CheckKeys(const ActionSyntax& action) {
        for (auto it = json_.begin(); it != json_.end(); ++it) {
            const std::string& key = it.key();
            if (key == "at" || key == "frame" || key == action.name ||
                std::find(action.keys.begin(), action.keys.end(), key) != action.keys.end())
                continue;
            Fail(key, std::string("unknown key for a '") + action.name + "' event");
        }
    }

    // "at" seconds or "frame" N, exactly one of them.
    void ReadMoment() {
        const bool hasAt = json_.contains("at"), hasFrame = json_.contains("frame");
        // Equal flags cover both wrong cases: both keys there or neither.
        if (hasAt == hasFrame) {
            Fail("", hasAt ? "has both \"at\" and \"frame\"; give one" : "needs \"at\" (seconds) or \"frame\"");
        } else if (hasAt) {
            const Json& at = json_["at"];
            auto seconds = at.is_number() ? std::optional<double>(at.get<double>()) : std::nullopt;
            if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
                Fail("at", "expected seconds from the start, a number >= 0, got " +
                               (at.is_number() ? at.dump() : DescribeJsonType(at)));
            else
                event_.at = *seconds;
        } else {
            const Json& frame = json_["frame"];
            // The range is checked before get converts, so a number too large for int64_t is
            // reported and not wrapped.
            if (!frame.is_number_integer() || !detail::FitsInteger<int64_t>(frame) || frame.get<int64_t>() < 1)
                Fail("frame", "expected a frame number >= 1 (frames count from 1), got " +
                                  (frame.is_number() ? frame.dump() : DescribeJsonType(frame)));
            else
                event_.frame = frame.get<int64_t>(), event_.byFrame = true;
        }
    }

    // Reports the problem itself, so a caller that gets nullopt adds no message and goes on with
    // its other keys.
    std::optional<std::string> RequireString(const char* key) {
        if (!json_.contains(key)) {
            Fail("", std::string("needs \"") + key + "\"");
            return std::nullopt;
        }
        if (!json_[key].is_string() || json_[key].get<std::string>().empty()) {
            Fail(key, "expected a non-empty string, got " + DescribeJsonType(json_[key]));
            return std::nullopt;
        }
        return json_[key].get<std::string>();
    }

    // Only the syntax is checked here. The target is looked up in the world when the event runs,
    // so it may name an object that does not exist yet.
    std::optional<Target> ReadTarget(const char* key, Target::Syntax syntax) {
        auto text = RequireString(key);
        if (!text) return std::nullopt;
        std::string why;
        auto target = Target::Parse(*text, syntax, why);
        if (!target) Fail(key, "'" + *text + "': " + why);
        return target;
    }

    void ReadKey() {
        if (auto name = RequireString("key")) event_.name = *name;
        if (!json_.contains("down"))
            Fail("", "needs \"down\": true or false");
        else if (!json_["down"].is_boolean())
            Fail("down", "expected true or false, got " + DescribeJsonType(json_["down"]));
        else
            event_.down = json_["down"].get<bool>();
    }

    // The value is tested as a double before it is taken as a float, so 1e300 is reported and does
    // not become infinity.
    void ReadAxis() {
        if (auto name = RequireString("axis")) event_.name = *name;
        if (!json_.contains("value"))
            Fail("", "needs \"value\"");
        else if (!json_["value"].is_number())
            Fail("value", "expected a number, got " + DescribeJsonType(json_["value"]));
        else if (!detail::FitsFloat(json_["value"].get<double>()))
            Fail("value", json_["value"].dump() + " is out of range for a float");
        else
            event_.value = json_["value"].get<float>();
    }

    // An array of n numbers that fit a float at key; false after reporting what it should be.
    bool ReadNumbers(const char* key, float* out, size_t n, const char* shape) {
        const Json& j = json_[key];
        switch (detail::ReadNumbers(j, out, n)) {
            case detail::NumbersRead::Read: return true;
            case detail::NumbersRead::WrongShape: Fail(key, std::string("expected ") + shape); break;
            case detail::NumbersRead::OutOfRange: Fail(key, j.dump() + " has a number out of range for a float"); break;
        }
        return false;
    }

    void ReadTouch() {
        const Json& id = json_["touch"];
        if (!id.is_number_integer() || !detail::FitsInteger<int>(id) || id.get<int>() < 0)
            Fail("touch", "expected a finger id, an integer 0 to " + std::to_string(INT32_MAX) + ", got " +
                              (id.is_number() ? id.dump() : DescribeJsonType(id)));
        else
            event_.touch = id.get<int>();
        if (auto phase = RequireString("phase")) {
            if (*phase == "began")
                event_.phase = TouchPhase::Began;
            else if (*phase == "moved")
                event_.phase = TouchPhase::Moved;
            else if (*phase == "ended")
                event_.phase = TouchPhase::Ended;
            else if (*phase == "stationary")
                event_.phase = TouchPhase::Stationary;
            else
                Fail("phase", "'" + *phase + "' is not one of began, moved, ended");
        }
        // The phase must be read before this, because only an ended touch may leave out its
        // position; RunEvent then uses the finger's last one.
        if (json_.contains("pos")) {
            vec2 pos;
            if (ReadNumbers("pos", &pos.x, 2, "screen pixels [x, y]")) event_.pos = pos;
        } else if (event_.phase != TouchPhase::Ended) {
            Fail("", "needs \"pos\": [x, y]");
        }
    }

    // The argument stays as JSON because the type the method takes is known only once RunEvent has
    // resolved it. hasArg tells an explicit null from a missing "arg".
    void ReadCall() {
        event_.target = ReadTarget("call", Target::Syntax::Target);
        if (auto method = RequireString("method")) event_.name = *method;
        if (json_.contains("arg")) {
            event_.arg = json_["arg"];
            event_.hasArg = true;
        }
    }

    void ReadSet() {
        event_.target = ReadTarget("set", Target::Syntax::Field);
        if (!json_.contains("value")) {
            Fail("", "needs \"value\"");
        } else {
            event_.arg = json_["value"];
            event_.hasArg = true;
        }
    }

    // Onto a target, or onto a world position [x, y, z].
    void ReadPlace() {
        event_.target = ReadTarget("place", Target::Syntax::Target);
        if (!json_.contains("to")) {
            Fail("", "needs \"to\": a target or [x, y, z]");
        } else if (json_["to"].is_array()) {
            // The result is not needed, since a failure has added to errors_ and makes Read return
            // false. event_.to stays empty, which tells RunEvent to use point.
            ReadNumbers("to", &event_.point.x, 3, "a target or a world position [x, y, z]");
        } else {
            event_.to = ReadTarget("to", Target::Syntax::Target);
        }
    }

    void ReadQuit() { ReadTrue("quit"); }

    // mouse, mouseMotion, scroll: two numbers; screen: two sizes in pixels, more than 0.
    void ReadPair(const char* key, const char* what, bool positive) {
        // One message covers a wrong shape, a number out of range and a size that is not positive:
        // [1920, 0] is accepted for the mouse but refused for the screen.
        vec2 pair;
        if (detail::ReadNumbers(json_[key], &pair.x, 2) == detail::NumbersRead::Read &&
            (!positive || (pair.x > 0 && pair.y > 0)))
            event_.pos = pair;
        else
            Fail(key, std::string("expected ") + what);
    }
    void ReadMouse() { ReadPair("mouse", "screen pixels [x, y]", false); }
    void ReadMouseMotion() { ReadPair("mouseMotion", "pixels moved [x, y], y up", false); }
    void ReadScroll() { ReadPair("scroll", "wheel steps [x, y]", false); }
    void ReadScreen() { ReadPair("screen", "a size in pixels [width, height], both more than 0", true); }

    void ReadSwitch(const char* key) {
        if (!json_[key].is_boolean())
            Fail(key, "expected true or false, got " + DescribeJsonType(json_[key]));
        else
            event_.down = json_[key].get<bool>();
    }
    void ReadMousePresent() { ReadSwitch("mousePresent"); }
    void ReadMouseAsTouch() { ReadSwitch("mouseAsTouch"); }
    void ReadFocus() { ReadSwitch("focus"); }
    void ReadReleaseAll() { ReadTrue("releaseAll"); }

    // For actions with nothing to set: only true is accepted, so "quit": false is an error and not
    // an event that does nothing.
    void ReadTrue(const char* key) {
        if (!json_[key].is_boolean() || !json_[key].get<bool>()) Fail(key, "expected true");
    }

    const Json& json_;
    Event& event_;
    std::vector<std::string>& errors_;
};

// Ties an action's JSON key to its enum value, its further keys and its read method. A new action
// needs a row here, a case in RunEvent, a place in IsWorldAction if it is one, and its name in the
// message of ReadAction. An action's name cannot double as a further key of another action,
// because ReadAction would then find two.
const InputTimeline::EventParser::ActionSyntax InputTimeline::EventParser::kActions[] = {
    {"key", Action::Key, {"down"}, &EventParser::ReadKey},
    {"axis", Action::Axis, {"value"}, &EventParser::ReadAxis},
    {"touch", Action::Touch, {"phase", "pos"}, &EventParser::ReadTouch},
    {"mouse", Action::Mouse, {}, &EventParser::ReadMouse},
    {"mouseMotion", Action::MouseMotion, {}, &EventParser::ReadMouseMotion},
    {"scroll", Action::Scroll, {}, &EventParser::ReadScroll},
    {"screen", Action::Screen, {}, &EventParser::ReadScreen},
    {"mousePresent", Action::MousePresent, {}, &EventParser::ReadMousePresent},
    {"mouseAsTouch", Action::MouseAsTouch, {}, &EventParser::ReadMouseAsTouch},
    {"releaseAll", Action::ReleaseAll, {}, &EventParser::ReadReleaseAll},
    {"focus", Action::Focus, {}, &EventParser::ReadFocus},
    {"call", Action::Call, {"method", "arg"}, &EventParser::ReadCall},
    {"set", Action::Set, {"value"}, &EventParser::ReadSet},
    {"place", Action::Place, {"to"}, &EventParser::ReadPlace},
    {"quit", Action::Quit, {}, &EventParser::ReadQuit},
};

// Goes through the whole table instead of stopping at the first match, since a second action has
// to be noticed: an entry with "key" and "axis" is refused, not run as a key event.
const InputTimeline::EventParser::ActionSyntax* InputTimeline::EventParser::ReadAction() {
    const ActionSyntax* found = nullptr;
    for (const ActionSyntax& action : kActions) {
        if (!json_.contains(action.name)) continue;
        if (found) {
            Fail("", std::string("has two actions, '") + found->name + "' and '" + action.name +
                         "'; an event does one thing");
            return nullptr;
        }
        found = &action;
    }
    if (!found)
        Fail("",
             "has no action (key, axis, touch, mouse, mouseMotion, scroll, screen, mousePresent, mouseAsTouch, "
             "releaseAll, focus, call, set, place or quit)");
    return found;
}

// A file that cannot be read returns before Read, so the events loaded earlier stay in place.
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
    // An unknown key is an error, yet the events are still read so that their problems are
    // reported in the same go.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "events") errors.push_back(name + ": unknown key '" + it.key() + "'");
    // ReadEvents judges only the entries, so the count is compared as well; otherwise an unknown
    // top-level key would be reported and the load still succeed.
    if (ReadEvents(json["events"], name + ": events", errors) && errors.size() == before) return true;
    events_.clear();
    pending_.clear();
    return false;
}

// Replaces the current events with those of a bare list and starts again from the first. It is all
// or nothing: the entries after a bad one are still parsed, to collect their errors, but a single
// error leaves no events.
bool InputTimeline::ReadEvents(const Json& list, const std::string& where, std::vector<std::string>& errors) {
    size_t before = errors.size();
    events_.clear();
    pending_.clear();
    inFrameOrder_ = false;
    next_ = 0;
    if (!list.is_array()) {
        errors.push_back(where + ": expected a list of events, got " + DescribeJsonType(list));
        return false;
    }
    events_.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Event ev;
        ev.where = where + "[" + std::to_string(i) + "]";
        if (EventParser(list[i], ev, errors).Read()) {
            if (IsWorldAction(ev.action)) {
                // onWorldAction is given this copy of the entry without its moment, so the
                // listener sees just what is done.
                ev.worldAction = list[i];
                ev.worldAction.erase("at");
                ev.worldAction.erase("frame");
            }
            events_.push_back(std::move(ev));
        }
    }
    if (errors.size() != before) {
        events_.clear();
        return false;
    }
    // A list given wholly in frames that never go back, such as 1, 4, 4, 9, can be walked with the
    // index next_ alone. One timed event, or the order 1, 9, 4, needs the pending_ list. An empty
    // list counts as ordered.
    inFrameOrder_ = std::all_of(events_.begin(), events_.end(), [](const Event& e) { return e.byFrame; }) &&
                    std::is_sorted(events_.begin(), events_.end(),
                                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
    if (!inFrameOrder_) {
        pending_.reserve(events_.size());
        for (uint32_t i = 0; i < events_.size(); ++i) pending_.push_back(i);
    }
    RefreshNext();
    return true;
}

// True for the actions that reach past InputState to the world or the loop. ReadEvents keeps a
// JSON copy of these and Apply passes it to onWorldAction.
bool InputTimeline::IsWorldAction(Action action) {
    switch (action) {
        case Action::Focus:
        case Action::Call:
        case Action::Set:
        case Action::Place:
        case Action::Quit: return true;
        default: return false;
    }
}

// In frame order the events before next_ have been taken; otherwise pending_ holds those still to
// run.
size_t InputTimeline::pendingCount() const { return inFrameOrder_ ? events_.size() - next_ : pending_.size(); }

// The largest frame number and infinity stand for nothing to come, and with both Apply returns
// early. For pending events at frame 12, frame 5 and 0.5 seconds this gives nextFrame_ 5 and
// nextAt_ 0.5. It must follow a change to the events still to run, or Apply would test old
// moments.
void InputTimeline::RefreshNext() {
    nextFrame_ = std::numeric_limits<int64_t>::max();
    nextAt_ = std::numeric_limits<double>::infinity();
    if (inFrameOrder_) {
        if (next_ < events_.size()) nextFrame_ = events_[next_].frame;
        return;
    }
    for (uint32_t i : pending_) {
        const Event& ev = events_[i];
        if (ev.byFrame)
            nextFrame_ = std::min(nextFrame_, ev.frame);
        else
            nextAt_ = std::min(nextAt_, ev.at);
    }
}

// An event whose frame has already passed still runs, since the tests ask for reached, not equal.
void InputTimeline::Apply(World& world, InputState& input, FrameLoop& loop) {
    const Time& time = world.time();
    int64_t frame = time.frameCount();
    double now = time.unscaledTime();
    if (frame < nextFrame_ && !ReachedTime(now, nextAt_)) return;

    bool quit = false;
    auto run = [&](const Event& ev) {
        // The listener is told before the event runs, so it also hears of one that is then skipped
        // or fails.
        if (onWorldAction && IsWorldAction(ev.action)) onWorldAction(ev.worldAction);
        try {
            RunEvent(ev, world, input, loop);
        } catch (const std::exception& e) {
            LogError(ev.where + ": failed: " + e.what());
        }
        quit = ev.action == Action::Quit;  // the run ends with this frame; later events never come
    };
    if (inFrameOrder_) {
        // Frame events in file order (recordings): the due ones come first, and nothing is scanned twice.
        while (!quit && next_ < events_.size() && events_[next_].frame <= frame) run(events_[next_++]);
        RefreshNext();
        return;
    }
    // Closes the gaps in place: kept never passes i, so no index is overwritten before it is read.
    // With pending_ 0, 1, 2 and only 1 due, 0, 2 is left. Events due in one frame run in file
    // order, so one at 0.5 s listed before one at 0.2 s runs first.
    size_t kept = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Event& ev = events_[pending_[i]];
        bool due = !quit && (ev.byFrame ? ev.frame <= frame : ReachedTime(now, ev.at));
        if (due)
            run(ev);
        else
            pending_[kept++] = pending_[i];
    }
    pending_.resize(kept);
    RefreshNext();
}

// Runs one event whose moment has come. skip logs a warning when a target, method or list element
// is not there right now; wrong logs an error when the argument does not suit the method or the
// call fails. Either way the timeline goes on.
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
            // Only an ended touch gets here without a position. It ends where the finger last was,
            // or at 0, 0 when the input state has no such finger.
            vec2 pos = ev.pos ? *ev.pos : vec2(0, 0);
            if (!ev.pos)
                if (const Touch* t = input.FindTouch(ev.touch)) pos = t->position;
            input.SetTouch(ev.touch, ev.phase, pos);
            break;
        }
        // pos can be read unchecked here and in the three cases below, since ReadPair reports an
        // entry without it and ReadEvents then drops the list.
        case Action::Mouse: input.SetMousePosition(*ev.pos); break;
        case Action::MouseMotion: input.AddMouseMotion(*ev.pos); break;
        case Action::Scroll: input.AddMouseScroll(*ev.pos); break;
        case Action::Screen: input.SetScreenSize(*ev.pos); break;
        case Action::MousePresent: input.SetMousePresent(ev.down); break;
        case Action::MouseAsTouch: input.SetMouseActsAsTouch(ev.down); break;
        case Action::ReleaseAll: input.ReleaseAll(); break;
        case Action::Focus: world.SendApplicationFocus(ev.down); break;
        case Action::Call: {
            const MethodInfo* method = nullptr;
            Component* c = ev.target->ResolveMethod(world, ev.name, &method, &why);
            if (!c) return skip("call " + ev.target->text() + "." + ev.name + ": " + why);
            Value arg;
            // The kind of argument comes from the method, so the JSON is converted only now.
            // Without "arg" a method that takes none gets the empty Value, and one that takes
            // something is refused.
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
            // Without a scene manager there is no content to load from; the reader then reports
            // templates and assets as failures.
            auto* scenes = world.service<SceneManager>();
            // A named local, because the reader keeps a reference to it.
            std::string where = ev.where + " (set " + ev.target->text() + ")";
            EventReader reader(world, scenes ? &scenes->content() : nullptr, where);
            if (slot.index < 0) {
                slot.field->read(*slot.owner, ev.arg, reader);
            } else {
                // One element of a list: the list is written back whole with that element replaced.
                Json list = slot.field->write(*slot.owner);
                // The length is known only now. With 3 elements index 3 is skipped, so a set can
                // replace an element but not append one.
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
                // Taken once, at this moment: the placed object does not follow the target if that
                // moves later.
                p = onto->transform().position();
            }
            // A place function, when one is set, is called instead of SetPosition and has to do
            // the move itself.
            if (place)
                place(*o, p);
            else
                o->transform().SetPosition(p);
            break;
        }
        // Only asks the loop to end; Apply sees the action and runs no event after it.
        case Action::Quit: loop.RequestQuit(); break;
    }
}

}  // namespace kw
