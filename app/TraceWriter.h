#pragma once
// Writes one JSON line per traced frame:
//   {"frame": 120, "time": 1.5, "unscaledTime": 2, "timeScale": 1, "scene": 2, "values": {...}}
// with the values keyed by each item's text, in the order the items were added, and null for
// whatever does not exist in that frame.
//
// Items: a TARGET_FIELD, a target with a part (see Target.h), "settings:KEY" (the settings
// store's integer, null when absent), "mixer:NAME" (an exposed parameter of the audio mixer), or a
// global: time, unscaledTime, timeScale, scene, frame.
//
// Numbers print with at most 6 significant digits and no trailing zeros (0.08f prints 0.08), the
// same way everywhere in a line, so equal runs give byte-identical traces. The line buffer is
// reused from frame to frame.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Target.h"

namespace kw {

class World;

class TraceWriter {
public:
    TraceWriter();

    // Parses an item once; false with a message (not naming the item) when it cannot be read.
    bool Add(std::string_view item, std::string& error);
    // Traces frames whose number is a multiple of n.
    void SetEvery(int n) { every_ = n > 0 ? n : 1; }
    size_t itemCount() const { return items_.size(); }
    // Warns about items that name component types nobody has registered (likely misspelt).
    void WarnUnknownTypes() const;

    // Writes the current frame's line when the frame is one to trace and there is an item to trace;
    // true when it wrote one.
    bool WriteFrame(const World& world, std::ostream& out);
    // The last line built, without its newline.
    const std::string& line() const { return line_; }

    // The audio mixer's exposed parameter NAME in decibels, or nullopt when it has none. Until an
    // audio module sets it, mixer items trace null.
    std::function<std::optional<float>(std::string_view name)> mixerParameter;

private:
    enum class Kind { Frame, Time, UnscaledTime, TimeScale, Scene, Settings, Mixer, Value };
    struct Item {
        Kind kind;
        std::string text;
        std::string key;   // the item as a JSON key: "\"text\": "
        std::string name;  // settings key or mixer parameter
        std::optional<Target> target;
    };
    void AppendValue(const Item& item, const World& world);

    std::vector<Item> items_;
    int every_ = 1;
    std::string line_;
};

}  // namespace kw
