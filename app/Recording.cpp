/*
 * Turns a run into recording text while it goes on, and reads such text back for a replay. On the
 * way in, Load parses the JSON, gives the start and frame times to one reader and the events to
 * the input timeline, and gathers the problems in one shared list. On the way out, the Recorder's
 * constructor makes the opening text, Frame and the input observer append to two strings, and
 * WriteFile joins the pieces on disk. Signal handlers find the live recorder through a global
 * pointer, so the text is kept in its final form from the start.
 */
#include "app/Recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

#include "app/CommandLine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputState.h"

namespace kw {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

// ---------------------------------------------------------------- reading

// Reads the keys of a recording, each problem naming the file and the key.
class RecordingReader {
public:
    // Keeps references only: the JSON, the name and the error list must outlive the reader.
    RecordingReader(const Json& json, const std::string& name, std::vector<std::string>& errors)
        : json_(json), name_(name), errors_(errors) {}

    void Fail(const std::string& key, const std::string& message) {
        errors_.push_back(name_ + ": key '" + key + "': " + message);
    }

    // The pointer leads into the parsed JSON. A missing key gives null, and adds an error only
    // when it is required.
    const Json* Find(const char* key, bool required) {
        if (json_.contains(key)) return &json_[key];
        if (required) errors_.push_back(name_ + ": needs \"" + key + "\"");
        return nullptr;
    }

    // A bad value is reported and leaves its field in start as it was, and reading goes on, so one
    // load shows the problems of several keys.
    void ReadStart(RecordingStart& start) {
        const Json* format = Find("format", true);
        if (format && *format != kRecordingFormat)
            Fail("format", std::string("expected \"") + kRecordingFormat + "\", got " + format->dump());
        if (const Json* seed = Find("seed", false)) {
            // The parser marks whole numbers without a minus sign as unsigned, so -1 and 1.0 both
            // fail here.
            if (seed->is_number_unsigned())
                start.seed = seed->get<uint64_t>();
            else
                Fail("seed", "expected a whole number >= 0, got " + seed->dump());
        }
        if (const Json* build = Find("build", false)) {
            if (build->is_string() && !build->get<std::string>().empty())
                start.build = build->get<std::string>();
            else
                Fail("build", "expected a build list's name, got " + build->dump());
        }
        if (const Json* scene = Find("startScene", false)) {
            // The bound is tested on 64 bits before the value is narrowed to int: 2147483648 is
            // refused instead of wrapping.
            if (scene->is_number_unsigned() && scene->get<uint64_t>() <= uint64_t(INT32_MAX))
                start.sceneIndex = scene->get<int>();
            else if (scene->is_string() && !scene->get<std::string>().empty())
                start.scenePath = scene->get<std::string>();
            else
                Fail("startScene", "expected a build index >= 0 or a scene's content path, got " + scene->dump());
        }
        if (const Json* adverts = Find("adverts", false)) {
            // A value that is not a string becomes empty and so ends in the error below. "house"
            // is accepted but stores nothing, since an unset mode stands for it.
            const std::string mode = adverts->is_string() ? adverts->get<std::string>() : "";
            if (mode == "ready" || mode == "none" || mode == "skip")
                start.adverts = mode;
            else if (mode != "house")
                Fail("adverts", "expected house, ready, none or skip, got " + adverts->dump());
        }
        if (const Json* screen = Find("screen", false)) {
            const bool pair =
                screen->is_array() && screen->size() == 2 && (*screen)[0].is_number() && (*screen)[1].is_number();
            // Anything but two numbers turns into 0 by 0, which the range test below refuses, so
            // one message covers both a wrong shape and a wrong size.
            const double w = pair ? (*screen)[0].get<double>() : 0, h = pair ? (*screen)[1].get<double>() : 0;
            if (w >= 1 && h >= 1 && w <= 65536 && h <= 65536)
                start.screen = vec2(float(w), float(h));
            else
                Fail("screen", "expected a size in pixels [width, height], 1 to 65536, got " + screen->dump());
        }
        if (const Json* settings = Find("settings", false)) {
            if (!settings->is_object())
                Fail("settings", "expected an object of whole numbers, got " + settings->dump());
            // The object test is repeated because Fail does not leave the function, and asking an
            // iterator for its key throws when the value is not an object.
            for (auto it = settings->begin(); settings->is_object() && it != settings->end(); ++it) {
                const Json& v = it.value();
                // The unsigned test catches numbers too large for int64_t: 18446744073709551615
                // would read as -1 there and pass the two signed bounds.
                if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX &&
                    !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)))
                    start.settings[it.key()] = v.get<int>();
                else
                    Fail("settings", "'" + it.key() + "': expected a whole number that fits an int, got " + v.dump());
            }
        }
    }

    // Stops at the first bad entry, unlike ReadStart, so a long list of wrong values gives one
    // error. The times before it stay in frameTimes.
    void ReadFrameTimes(std::vector<float>& frameTimes) {
        const Json* list = Find("frameTimes", true);
        if (!list) return;
        if (!list->is_array()) return Fail("frameTimes", "expected a list of seconds, got " + DescribeJsonType(*list));
        frameTimes.reserve(list->size());
        // A frame time in the range --dt takes; float(0.0001) falls just short of 0.0001.
        const float least = float(RunOptions::kMinDt), most = float(RunOptions::kMaxDt);
        for (size_t i = 0; i < list->size(); ++i) {
            const Json& t = (*list)[i];
            // An entry that is not a number becomes 0, which lies below the least frame time and
            // fails the test.
            const float seconds = t.is_number() ? float(t.get<double>()) : 0;
            if (!(seconds >= least && seconds <= most))
                return Fail("frameTimes",
                            "[" + std::to_string(i) + "]: expected seconds from 0.0001 to 1, got " + t.dump());
            frameTimes.push_back(seconds);
        }
    }

    // Every key the reader looks up and the recorder writes has to be in this list, or Load
    // refuses the recorder's own files.
    void CheckKeys() {
        static constexpr const char* kKeys[] = {"format", "seed",     "build",      "startScene", "adverts",
                                                "screen", "settings", "frameTimes", "events"};
        for (auto it = json_.begin(); it != json_.end(); ++it)
            if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }))
                errors_.push_back(name_ + ": unknown key '" + it.key() + "'");
    }

private:
    const Json& json_;
    const std::string& name_;
    std::vector<std::string>& errors_;
};

// ---------------------------------------------------------------- writing

// A float exactly: whole numbers (pixels, mostly) as integers, others with every digit they need.
OrderedJson Number(float v) {
    // The limit keeps the cast within int64_t and sends infinity to the other branch. 400.0f
    // becomes 400, while 0.5f stays 0.5.
    if (v == std::trunc(v) && std::abs(v) < 1e9f) return int64_t(v);
    // Widening a float to double loses nothing, so narrowing it again on reading gives the same
    // float.
    return double(v);
}

OrderedJson Pair(vec2 v) { return OrderedJson::array({Number(v.x), Number(v.y)}); }

const char* PhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
    }
    return "ended";
}

// The timeline action that writes the same into the input state.
OrderedJson Action(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    // The ordered type keeps keys as inserted, so the key naming the action comes first. The frame
    // is left out here, and AddEvent puts it in.
    OrderedJson a = OrderedJson::object();
    switch (e.kind) {
        case Kind::Key:
            a["key"] = std::string(e.name);
            a["down"] = e.on;
            break;
        case Kind::Axis:
            a["axis"] = std::string(e.name);
            a["value"] = Number(e.value);
            break;
        case Kind::Touch:
            a["touch"] = e.id;
            a["phase"] = PhaseName(e.phase);
            a["pos"] = Pair(e.vector);
            break;
        case Kind::MousePosition: a["mouse"] = Pair(e.vector); break;
        case Kind::MouseMotion: a["mouseMotion"] = Pair(e.vector); break;
        case Kind::MouseScroll: a["scroll"] = Pair(e.vector); break;
        case Kind::ScreenSize: a["screen"] = Pair(e.vector); break;
        case Kind::MousePresent: a["mousePresent"] = e.on; break;
        case Kind::MouseActsAsTouch: a["mouseAsTouch"] = e.on; break;
        case Kind::ReleaseAll: a["releaseAll"] = true; break;
    }
    return a;
}

// Closes the frame time list that head_ leaves open and opens the events; kEnd closes those and
// the whole object. Being arrays, both give their length through sizeof, less one for the
// terminator.
constexpr const char kBetween[] = "],\n \"events\": [";
constexpr const char kEnd[] = "\n ]}\n";

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A signal handler receives no pointer of ours, so the handlers reach the recorder through this.
Recorder* gRecorder = nullptr;
// The handler writes this while the frame loop may be reading it, hence the volatile signal-atomic
// type.
volatile std::sig_atomic_t gStop = 0;
// The actions in force before the recorder, each at the index of its signal in the lists above,
// for the destructor to put back.
struct sigaction gSavedStop[std::size(kStopSignals)], gSavedCrash[std::size(kCrashSignals)];

// A write may take only part of the data: if 60 of 100 bytes go out, the loop moves on by 60 and
// tries the other 40. An interrupted call is repeated, and empty data succeeds at once.
bool WriteAll(int fd, const char* data, size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Ends the process by the signal, as it would have ended without the recorder.
void Resend(int signal) noexcept {
    // The default action must be in place before the raise, or the signal would come back to our
    // handler.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

}  // namespace

bool Recording::Load(const fs::path& file, std::vector<std::string>& errors) {
    // The caller's list may already hold errors, so success means that none were added, not that
    // the list is empty.
    const size_t before = errors.size();
    const std::string name = file.string();
    std::string error;
    auto json = ReadJsonFile(file, name, error);
    if (!json) {
        errors.push_back(error);
        return false;
    }
    if (!json->is_object()) {
        errors.push_back(name + ": expected a recording object {\"format\": \"" + kRecordingFormat + "\", ...}");
        return false;
    }
    RecordingReader reader(*json, name, errors);
    reader.CheckKeys();
    reader.ReadStart(start);
    reader.ReadFrameTimes(frameTimes);
    if (const Json* list = reader.Find("events", true)) events.ReadEvents(*list, name + ": events", errors);
    return errors.size() == before;
}

// The temporary file lies beside the target because a rename cannot cross file systems, and the
// process id keeps two runs recording to one path from sharing it. The initializers build on each
// other, so file_ must stay declared before temporary_.
Recorder::Recorder(fs::path file, const RecordingStart& start, const Time& time)
    : file_(file.string()),
      temporary_(file_ + ".tmp-" + std::to_string(::getpid())),
      directory_(file.parent_path().empty() ? "." : file.parent_path().string()),
      time_(time) {
    std::error_code ec;
    // A folder is tested for separately: the trial open below would succeed beside it, and only
    // the final rename would fail. The trial file is removed at once.
    if (fs::is_directory(file, ec)) {
        why_ = "'" + file_ + "' is a folder";
    } else if (int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); fd < 0) {
        why_ = "cannot write '" + temporary_ + "': " + std::strerror(errno);
    } else {
        ::close(fd);
        ::unlink(temporary_.c_str());
    }

    OrderedJson head = OrderedJson::object();
    head["format"] = kRecordingFormat;
    head["seed"] = start.seed;
    head["build"] = start.build;
    head["startScene"] = start.scenePath ? OrderedJson(*start.scenePath) : OrderedJson(start.sceneIndex);
    head["adverts"] = start.adverts.value_or("house");
    head["screen"] = Pair(start.screen);
    // Joined by hand, not dumped as one object, because the text has to stop inside the open frame
    // time list that Frame goes on filling.
    head_ = "{";
    for (auto it = head.begin(); it != head.end(); ++it)
        head_ += (it == head.begin() ? "" : ", ") + OrderedJson(it.key()).dump() + ": " + it.value().dump();
    head_ += ",\n \"settings\": " + Json(start.settings).dump() + ",\n \"frameTimes\": [";

    // Set once head_ is complete and before the handlers go in, so a signal arriving right after
    // finds a recorder with its opening text. Clearing gStop forgets a stop asked of an earlier
    // recorder.
    gRecorder = this;
    gStop = 0;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(kStopSignals[i], &action, &gSavedStop[i]);
    }
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnCrashSignal;
        sigemptyset(&action.sa_mask);
        // The system restores the default action as the handler is entered, so a second crash of
        // the same kind during the write does not start it again.
        action.sa_flags = SA_RESETHAND;
        ::sigaction(kCrashSignals[i], &action, &gSavedCrash[i]);
    }
}

Recorder::~Recorder() {
    // The observer captures this recorder, so it goes first. The input state must therefore still
    // exist when the recorder is destroyed.
    if (input_) input_->observer = nullptr;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &gSavedStop[i], nullptr);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &gSavedCrash[i], nullptr);
    gRecorder = nullptr;
    std::string error;
    // Nothing is written when the constructor found the file unwritable, or when Finish already
    // ran, even if it failed.
    if (!finished_ && why_.empty() && !Finish(error)) LogError(error);
}

bool Recorder::ready(std::string& why) const {
    why = why_;
    return why_.empty();
}

bool Recorder::stopRequested() { return gStop != 0; }

void Recorder::Listen(InputState& input) {
    input_ = &input;
    input.observer = [this](const InputEvent& e) { AddEvent(Action(e)); };
}

void Recorder::Frame(float realDelta) {
    // Puts eight times on a line: entries 8, 16 and so on, counted from 0, start a new one.
    frameTimes_ += (frames_ == 0 ? "" : frames_ % 8 == 0 ? ",\n  " : ", ") + Json(double(realDelta)).dump();
    ++frames_;
}

void Recorder::Add(const Json& action) {
    // The key that names the action first, then the others.
    OrderedJson a = OrderedJson::object();
    // The two JSON types differ in how they order keys, so each value crosses over as text. The
    // second loop adds the keys not yet placed.
    for (const char* name : {"call", "set", "place", "focus", "quit"})
        if (action.contains(name)) a[name] = OrderedJson::parse(action[name].dump());
    for (auto it = action.begin(); it != action.end(); ++it)
        if (!a.contains(it.key())) a[it.key()] = OrderedJson::parse(it.value().dump());
    AddEvent(a);
}

void Recorder::AddEvent(const OrderedJson& action) {
    // Input that arrives before the first frame (while the start scene loads) applies in it.
    OrderedJson event = OrderedJson::object();
    event["frame"] = std::max<int64_t>(1, time_.frameCount());
    // The action must hold no "frame" key of its own, since it would overwrite the stamp just set.
    for (auto it = action.begin(); it != action.end(); ++it) event[it.key()] = it.value();
    // Turned into text right away, so that a crash handler has only bytes to write.
    events_ += (events_.empty() ? "\n  " : ",\n  ") + event.dump();
}

bool Recorder::Finish(std::string& error) {
    // Set before the write, so a failure is reported once to the caller and not tried again by the
    // destructor.
    finished_ = true;
    int failed = 0;
    if (WriteFile(failed)) return true;
    error = "--record: writing '" + file_ + "' failed: " + std::strerror(failed);
    return false;
}

// Plain system calls only, on text already made: the crash handler calls this too.
bool Recorder::WriteFile(int& failedErrno) const noexcept {
    // Each call writes the whole file anew and changes nothing in the recorder, so leftovers of an
    // earlier attempt are cut off first.
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failedErrno = errno;
        return false;
    }
    // The chain stops at the first failure, which leaves errno telling of that step. The sync
    // comes before the rename, so the final name does not come to stand for data still unsynced.
    bool ok = WriteAll(fd, head_.data(), head_.size()) && WriteAll(fd, frameTimes_.data(), frameTimes_.size()) &&
              WriteAll(fd, kBetween, sizeof kBetween - 1) && WriteAll(fd, events_.data(), events_.size()) &&
              WriteAll(fd, kEnd, sizeof kEnd - 1) && ::fsync(fd) == 0;
    if (!ok) failedErrno = errno;
    // A failed close counts only if all went well before; otherwise the first error is the one
    // kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failedErrno = errno;
    }
    // The rename replaces an older recording in one step, so until then a failed write leaves that
    // one untouched.
    if (ok && ::rename(temporary_.c_str(), file_.c_str()) != 0) {
        ok = false;
        failedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporary_.c_str());
        return false;
    }
    // A failure here is ignored, as the recording already has its final name.
    if (const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);  // the rename itself survives a power cut
        ::close(dir);
    }
    return true;
}

void Recorder::OnStopSignal(int signal) {
    if (!gStop) {
        gStop = 1;  // the frame loop ends the run after this frame and writes the recording
        return;
    }
    // A second one: the run did not end (a frame that never finishes); write what there is and go.
    int failed = 0;
    // The result is dropped, because the process ends next whether or not the write succeeded.
    if (gRecorder) gRecorder->WriteFile(failed);
    Resend(signal);
}

void Recorder::OnCrashSignal(int signal) {
    int failed = 0;
    if (gRecorder) gRecorder->WriteFile(failed);
    // Sent on after the write, so the parent process still sees a death by this signal.
    Resend(signal);
}

}  // namespace kw
