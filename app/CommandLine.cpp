/*
 * Turns the program's arguments into a RunOptions, driven by one table of options.
 * ParseCommandLine looks an argument up in that table, works out its value text and hands it to
 * the row's apply function, which checks the text and writes the field. Text, Path and Switch
 * build these functions for plain fields; other rows carry a lambda, often on top of ParseInteger
 * or ParseSeconds. An apply function reports just the reason for a failure, and the caller puts
 * the option's name in front. Rules that involve two options are checked after the last argument.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <set>
#include <string_view>

namespace kw {
namespace {

using Apply = std::function<bool(RunOptions&, const std::string& value, std::string& error)>;

struct OptionDef {
    std::string_view name;
    const char* value;  // what the value is, for messages; nullptr for switches
    // Checks the text before writing, so a false return leaves the field as it was. For a switch
    // it is called with an empty string.
    Apply apply;
    bool repeatable = false;
};

// Reads the whole text as a decimal integer and writes out only on success. from_chars takes no
// leading space or plus sign, and for an unsigned Int no minus sign either, so '-5' given to
// --seed is not a whole number, while for --frames it is read and found to be below min.
template <class Int>
bool ParseInteger(const std::string& text, Int min, Int& out, std::string& error) {
    Int v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Range problems are told apart first. With min 0 and an int, '99999999999' overflows and '-5'
    // is read in full but lies below min, so both get this message; '-5x' has text left over and
    // falls through to the next check.
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && end == text.data() + text.size() && v < min)) {
        error = "'" + text + "' is out of range (at least " + std::to_string(min) + ")";
        return false;
    }
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        error = "'" + text + "' is not a whole number";
        return false;
    }
    out = v;
    return true;
}

bool ParseSeconds(const std::string& text, bool zeroAllowed, double& out, std::string& error) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads 'inf' and 'nan' without an error, hence the isfinite test. The end
    // test refuses trailing text such as the unit in '2s'.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v)) {
        error = "'" + text + "' is not a number of seconds";
        return false;
    }
    if (v < 0 || (v == 0 && !zeroAllowed)) {
        error = std::string("must be ") + (zeroAllowed ? "0 or more" : "more than 0") + " seconds, got '" + text + "'";
        return false;
    }
    out = v;
    return true;
}

// The pointer to member is captured by value, so the returned function works on whatever
// RunOptions it is later given. An empty value, as in '--build=', has to be refused here because
// ParseCommandLine passes it on.
Apply Text(std::string RunOptions::*member) {
    return [member](RunOptions& o, const std::string& v, std::string& error) {
        if (v.empty()) {
            error = "needs a non-empty value";
            return false;
        }
        o.*member = v;
        return true;
    };
}

// T is deduced from the member; for an optional path the assignment also marks the option as
// given. Whether the file exists is not looked at.
template <class T>
Apply Path(T RunOptions::*member) {
    return [member](RunOptions& o, const std::string& v, std::string& error) {
        if (v.empty()) {
            error = "needs a file or folder name";
            return false;
        }
        o.*member = std::filesystem::path(v);
        return true;
    };
}

Apply Switch(bool RunOptions::*member) {
    return [member](RunOptions& o, const std::string&, std::string&) {
        o.*member = true;
        return true;
    };
}

// The table is built on the first call and lives to the end of the program, so the row pointer and
// the names that ParseCommandLine keeps stay valid.
const std::vector<OptionDef>& Options() {
    static const std::vector<OptionDef> options = {
        {"--help", nullptr, Switch(&RunOptions::help)},
        {"--headless", nullptr, Switch(&RunOptions::headless)},
        {"--check", nullptr, Switch(&RunOptions::check)},
        {"--build", "NAME", Text(&RunOptions::build)},
        {"--scene", "PATH",
         [](RunOptions& o, const std::string& v, std::string& error) {
             if (v.empty()) {
                 error = "needs a scene's content path";
                 return false;
             }
             o.scenePath = v;
             return true;
         }},
        {"--scene-index", "N",
         [](RunOptions& o, const std::string& v, std::string& error) {
             int i = 0;
             if (!ParseInteger(v, 0, i, error)) return false;
             o.sceneIndex = i;
             return true;
         }},
        {"--dt", "SECONDS",
         [](RunOptions& o, const std::string& v, std::string& error) {
             double s = 0;
             // Zero and negative numbers are stopped here; the bounds below then refuse, for
             // example, 0.00005 and 1.5, while 0.0001 and 1 themselves are accepted.
             if (!ParseSeconds(v, false, s, error)) return false;
             // Shorter frames would never reach an end, longer ones break the clocks' precision.
             if (s < RunOptions::kMinDt || s > RunOptions::kMaxDt) {
                 error = "must be from 0.0001 to 1 second, got '" + v + "'";
                 return false;
             }
             o.dt = s;
             return true;
         }},
        {"--frames", "N",
         [](RunOptions& o, const std::string& v, std::string& error) {
             int64_t n = 0;
             // The type is spelled out because the literal 0 is an int and would clash with n if
             // Int were deduced.
             if (!ParseInteger<int64_t>(v, 0, n, error)) return false;
             o.frames = n;
             return true;
         }},
        {"--seconds", "SECONDS",
         [](RunOptions& o, const std::string& v, std::string& error) {
             double s = 0;
             if (!ParseSeconds(v, true, s, error)) return false;
             o.seconds = s;
             return true;
         }},
        {"--settings", "FILE", Path(&RunOptions::settings)},
        {"--input", "FILE", Path(&RunOptions::input)},
        {"--record", "FILE", Path(&RunOptions::record)},
        {"--replay", "FILE", Path(&RunOptions::replay)},
        {"--trace", "ITEM",
         [](RunOptions& o, const std::string& v, std::string& error) {
             if (v.empty()) {
                 error = "needs an item to trace";
                 return false;
             }
             o.traces.push_back(v);
             return true;
         },
         true},
        {"--trace-out", "FILE", Path(&RunOptions::traceOut)},
        {"--trace-every", "N",
         [](RunOptions& o, const std::string& v, std::string& error) {
             return ParseInteger(v, 1, o.traceEvery, error);
         }},
        {"--screenshot", "FILE", Path(&RunOptions::screenshot)},
        {"--at", "SECONDS",
         [](RunOptions& o, const std::string& v, std::string& error) {
             double s = 0;
             if (!ParseSeconds(v, true, s, error)) return false;
             o.screenshotAt = s;
             return true;
         }},
        {"--gizmos", nullptr, Switch(&RunOptions::gizmos)},
        {"--seed", "N",
         [](RunOptions& o, const std::string& v, std::string& error) {
             return ParseInteger<uint64_t>(v, 0, o.seed, error);
         }},
        {"--content", "FOLDER", Path(&RunOptions::content)},
        {"--adverts", "MODE",
         [](RunOptions& o, const std::string& v, std::string& error) {
             if (v != "ready" && v != "none" && v != "skip") {
                 error = "expected ready, none or skip, got '" + v + "'";
                 return false;
             }
             o.adverts = v;
             return true;
         }},
    };
    return options;
}

}  // namespace

// Works from left to right and stops at the first problem, so after a false return options can
// already hold the values of earlier arguments. -h does not end the reading: a bad argument after
// it still makes the call fail.
bool ParseCommandLine(std::span<const std::string> args, RunOptions& options, std::string& error) {
    // Names of the non-repeatable options given so far. The replay check needs it too, since a
    // field such as seed looks the same whether it was left alone or set to its default.
    std::set<std::string_view> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            options.help = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            error = "unexpected argument '" + arg + "' (options start with --)";
            return false;
        }
        // "--name value" or "--name=value"
        size_t eq = arg.find('=');
        // Without '=' eq is npos and substr takes the whole argument. Only the first '=' splits,
        // so '--trace=a=b' gives the value 'a=b'.
        std::string_view name = std::string_view(arg).substr(0, eq);
        const OptionDef* def = nullptr;
        for (const OptionDef& d : Options())
            if (d.name == name) def = &d;
        if (!def) {
            error = "unknown option '" + std::string(name) + "'";
            return false;
        }
        // The repeatable test comes first, so repeatable options are never put in seen.
        if (!def->repeatable && !seen.insert(def->name).second) {
            error = std::string(def->name) + " is given twice";
            return false;
        }
        std::string value;
        if (!def->value) {
            if (eq != std::string::npos) {
                error = std::string(def->name) + " takes no value";
                return false;
            }
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            // Taking the next argument moves i past it, so the loop does not read it as an option.
            // Only a leading '--' prevents this: '--scene-index -1' passes '-1' on and gets a
            // range message, and a value that itself starts with '--' has to be written after '='.
            value = args[++i];
        } else {
            error = std::string(def->name) + " needs a value (" + def->value + ")";
            return false;
        }
        std::string why;
        if (!def->apply(options, value, why)) {
            error = std::string(def->name) + ": " + why;
            return false;
        }
    }
    // Tests whether both were given, not their values, so --scene-index 0 counts as given.
    if (options.scenePath && options.sceneIndex) {
        error = "--scene and --scene-index cannot both be given";
        return false;
    }
    // A replay starts as its recording did and plays its frames; nothing may change that.
    if (options.replay)
        for (std::string_view taken : {"--build", "--scene", "--scene-index", "--seed", "--dt", "--input", "--adverts",
                                       "--screenshot", "--at", "--check", "--gizmos"})
            if (seen.contains(taken)) {
                // The first match in the order of the list above is reported, whatever the order
                // on the command line. --frames, --seconds and --settings are not in the list and
                // stay allowed.
                error = "--replay: " + std::string(taken) +
                        (taken == "--screenshot" || taken == "--at" || taken == "--check" || taken == "--gizmos"
                             ? " does not go with a replay, which runs headless"
                             : " is taken from the recording; it cannot be given");
                return false;
            }
    return true;
}

// The text repeats names, defaults and limits kept elsewhere, such as kMinDt and kMaxDt for --dt.
// A change to the table or to RunOptions needs the matching change here.
const char* UsageText() {
    return R"(usage: keyway [options]

Plays the game. Headless runs play a scene with scripted input and trace what happens.

  --headless              no window and no sound; fixed frame time; a 1920x1080 screen
  --build NAME            build list content/builds/NAME.json (default: main)
  --scene PATH            start in this scene (a content path) instead of build index 0
  --scene-index N         start in the build's scene N
  --dt SECONDS            fixed frame time, 0.0001 to 1 (headless default: 1/60); a windowed run given it
                          steps by it whatever the real frame rate, so what happens at a time
                          (a screenshot --at it) does not depend on the machine's load
  --frames N              stop after N frames
  --seconds SECONDS       stop after this much real (unscaled) time
  --settings FILE         the settings store file (default: the user's data folder)
  --input FILE            an input timeline to play
  --record FILE           write a recording of the run to FILE when it ends (also when it ends
                          by an error, Ctrl+C, a termination signal or a crash): the start (build,
                          scene, seed, adverts, screen size, settings), every frame's time and
                          every input event with its frame; windowed or headless
  --replay FILE           play a recording headless, frame for frame with its frame times, from
                          the start it recorded (its settings in a temporary file unless
                          --settings is given); --frames and --seconds may end it earlier
  --trace ITEM            a value to record each traced frame (repeatable)
  --trace-out FILE        write traces to FILE instead of standard output
  --trace-every N         trace every Nth frame (default: 1)
  --screenshot FILE       write a PNG of the frame at --at SECONDS (windowed runs)
  --at SECONDS            when to take the screenshot
  --gizmos                draw each device's reach sphere over the scene (windowed runs)
  --seed N                seed of every random draw (default: 1)
  --content FOLDER        the content folder (default: the content folder beside the program)
  --adverts MODE          scripted adverts: ready (every advert ready, rewarded ones completed),
                          none (never ready) or skip (rewarded ones skipped); default: house adverts
  --check                 load every scene and template of the build and every file they name
                          (pictures and fonts too) and report every error
  --help                  this text

Trace items: TARGET.field, TARGET:position (also :localPosition, :rotation, :localRotation,
:scale, :active), settings:KEY, mixer:NAME, time, unscaledTime, timeScale, scene, frame.
A TARGET is a component type ("MenuManager"), an object path ("/Canvas/Pause"), or a tag
("tag:Player"), optionally naming a component ("/Canvas/Pause:PausePanel").

Exit status: 0 on a normal end, 1 on a usage or content error (a run that meets content errors
while it plays logs each, plays on to its end and then exits with 1).
)";
}

}  // namespace kw
