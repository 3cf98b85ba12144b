#pragma once
// A scripted input timeline: events at a real time ("at": seconds) or a frame ("frame": N), each
// doing one thing: a key, an axis, a finger, the mouse (its position, movement and wheel), the
// screen's size, the window's focus and what comes with it, a call of a registered operation, a
// field write, a placement, or the end of the run. A recording (Recording.h) holds the same events.
//
// An event applies at the start of the first frame that reaches it, before any callback of that
// frame: a frame event in frame N, a time event in the first frame whose real time (what
// Time::unscaledTime() reads during that frame) is at or past its time. Events due in the same
// frame apply in file order. A target missing at that moment is reported and the event skipped.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/Target.h"
#include "engine/core/Value.h"
#include "engine/input/InputState.h"

namespace kw {

class FrameLoop;
class Object;
class World;

class InputTimeline {
public:
    // Reads a timeline file; false with every problem found, each naming the file and the event.
    bool Load(const std::filesystem::path& file, std::vector<std::string>& errors);
    // The same for JSON already parsed; name is what messages call it.
    bool Read(const Json& json, const std::string& name, std::vector<std::string>& errors);
    // Reads the list of events alone; `where` is what messages call the list ("file: events").
    bool ReadEvents(const Json& list, const std::string& where, std::vector<std::string>& errors);

    // Applies the events due now; the world's clock already shows the current frame.
    void Apply(World& world, InputState& input, FrameLoop& loop);

    size_t eventCount() const { return events_.size(); }
    size_t pendingCount() const;

    // Moves an object for a "place" event; by default it sets the transform's world position.
    // The physics module replaces it so a character capsule moves along.
    std::function<void(Object&, vec3)> place;
    // Called with each event that acts on the world rather than on the input state (call, set,
    // place, focus, quit) as it applies, without its moment: a recorder keeps these, and sees the
    // others arrive at the input state.
    std::function<void(const Json& action)> onWorldAction;

private:
    enum class Action {
        Key,
        Axis,
        Touch,
        Mouse,
        MouseMotion,
        Scroll,
        Screen,
        MousePresent,
        MouseAsTouch,
        ReleaseAll,
        Focus,
        Call,
        Set,
        Place,
        Quit
    };
    struct Event {
        std::string where;  // "file: events[3]", for messages
        bool byFrame = false;
        int64_t frame = 0;
        double at = 0;
        Action action = Action::Quit;
        std::string name;   // key or axis name, or the operation called
        bool down = false;  // a key's; the switch of mousePresent, mouseAsTouch and focus
        float value = 0;
        int touch = 0;
        TouchPhase phase = TouchPhase::Began;
        std::optional<vec2> pos;       // a finger's; the pair of mouse, mouseMotion, scroll and screen
        std::optional<Target> target;  // call, set, place
        Json arg;                      // call's argument, set's value
        bool hasArg = false;
        std::optional<Target> to;  // place onto a target, or onto point
        vec3 point{0, 0, 0};
        Json worldAction;  // the event without its moment, for onWorldAction (world actions only)
    };

    class EventParser;  // reads one event
    void RunEvent(const Event& ev, World& world, InputState& input, FrameLoop& loop);
    void RefreshNext();
    static bool IsWorldAction(Action action);

    std::vector<Event> events_;      // file order
    std::vector<uint32_t> pending_;  // not yet applied, file order
    // Every event is a frame event and they come in frame order: events_ from next_ on are pending.
    bool inFrameOrder_ = false;
    size_t next_ = 0;
    int64_t nextFrame_ = std::numeric_limits<int64_t>::max();
    double nextAt_ = std::numeric_limits<double>::infinity();
};

// True once a clock at `now` has reached `moment`, allowing for the rounding of summed frame times.
bool ReachedTime(double now, double moment);

}  // namespace kw
