#include "app/Runner.h"

#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "app/CommandLine.h"
#include "app/EngineModules.h"
#include "app/InputTimeline.h"
#include "app/Recording.h"
#include "app/TraceWriter.h"
#include "engine/app/FrameLoop.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/input/SdlInputSource.h"
#include "engine/render/DebugLines.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "game/mechanisms/ReachGizmos.h"
#include "platform/Adverts.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpener.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsageHint = "run 'keyway --help' for the options";

void LogAll(const ContentErrors& errors) {
    for (const ContentError& e : errors) LogError(e.ToString());
}

// Every scene and template of the build, the files they name, and the mixer every run loads.
int Check(Content& content, const RunOptions& o) {
    ContentErrors warnings;
    ContentErrors errors = CheckBuild(content, o.build, &warnings);
    LoadMainMixer(content, errors);
    for (const ContentError& w : warnings) LogWarning(w.ToString());
    if (!errors.empty()) {
        LogAll(errors);
        LogError("check: build '" + o.build + "': " + std::to_string(errors.size()) +
                 (errors.size() == 1 ? " error" : " errors"));
        return 1;
    }
    World scratch;
    SceneManager scenes(scratch, content);
    scenes.UseBuild(o.build, errors);
    LogInfo("check: build '" + o.build + "': " + std::to_string(scenes.sceneCount()) + " scenes and " +
            std::to_string(content.LoadedTemplates().size()) + " templates, no errors" +
            (warnings.empty() ? "" : ", " + std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings")));
    return 0;
}

// Ends the loaded scenes while every service is still there, so OnDisable and OnDestroy of the
// game's objects see the same world they played in.
struct EndOfRun {
    World& world;
    ~EndOfRun() {
        try {
            std::vector<int> handles;
            for (const SceneRecord& s : world.scenes())
                if (s.handle != World::kKeptScene) handles.push_back(s.handle);
            for (int h : handles) world.UnloadScene(h);
        } catch (const std::exception& e) {
            LogError(std::string("ending the run failed: ") + e.what());
        }
        world.SetService<FrameLoop>(nullptr);
    }
};

std::string SecondsText(double s) {
    std::ostringstream text;
    text << std::setprecision(4) << s;
    return text.str();
}

// The frame, the screenshot and the pacing of a windowed run.
struct WindowedFrame {
    Window& window;
    World& world;
    const RunOptions& options;
    Renderer renderer;
    bool shotTaken = false;
    bool shotFailed = false;

    WindowedFrame(Window& w, World& wd, const RunOptions& o) : window(w), world(wd), options(o), renderer(wd) {}

    // Frame step 6: draw, read a screenshot when its moment has come, show the frame.
    void Render(FrameLoop& loop) {
        const glm::ivec2 size = window.drawableSize();
        renderer.Draw(size);
        if (options.screenshot && !shotTaken &&
            ReachedTime(world.time().unscaledTime(), options.screenshotAt.value_or(0.0))) {
            shotTaken = true;
            std::string error;
            if (!WritePng(*options.screenshot, ReadFramePixels(size), error)) {
                LogError("--screenshot: " + error);
                shotFailed = true;
                loop.RequestQuit();
            } else {
                LogInfo("screenshot: wrote '" + options.screenshot->string() + "' (" + std::to_string(size.x) + "x" +
                        std::to_string(size.y) + ") at " + SecondsText(world.time().unscaledTime()) + " s");
            }
        }
        window.EndFrame(world.time().targetFrameRate());
    }
};

// Measures real frame times for a windowed run; the first frame counts as one frame at the target
// rate, and a stall (a dragged window, a debugger) counts as at most the frame-time cap.
class FrameClock {
public:
    float Next(int targetFrameRate) {
        const uint64_t now = SDL_GetPerformanceCounter();
        double dt = 1.0 / double(targetFrameRate > 0 ? targetFrameRate : 60);
        if (last_) dt = double(now - last_) / double(SDL_GetPerformanceFrequency());
        last_ = now;
        return float(std::clamp(dt, 1e-4, double(Time::kMaximumDeltaTime)));
    }

private:
    uint64_t last_ = 0;
};

// The trace items of the run; false (logged) when one cannot be read.
bool AddTraces(const RunOptions& o, TraceWriter& trace) {
    trace.SetEvery(o.traceEvery);
    for (const std::string& item : o.traces) {
        std::string why;
        if (!trace.Add(item, why)) {
            LogError("--trace '" + item + "': " + why);
            return false;
        }
    }
    return true;
}

// The run's input timeline, when it has one (a replay's are its recorded events); false (logged)
// when it cannot be read.
bool LoadTimeline(const RunOptions& o, Recording* replay, InputTimeline& timeline) {
    if (replay) {
        timeline = std::move(replay->events);
        return true;
    }
    if (!o.input) return true;
    std::vector<std::string> errors;
    if (timeline.Load(*o.input, errors)) return true;
    for (const std::string& e : errors) LogError(e);
    return false;
}

// Where traces go: the --trace-out file, opened (emptied) here, or standard output.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// False, naming both, when an output of the run (traces, a screenshot, a recording) is one of its
// inputs (the settings file, the input timeline, the recording replayed): writing it would destroy
// the input.
bool OutputsSpareInputs(const RunOptions& o, const fs::path& settingsFile) {
    const std::pair<const char*, std::optional<fs::path>> inputs[] = {
        {"the settings file", settingsFile}, {"the input timeline", o.input}, {"the recording replayed", o.replay}};
    const std::pair<const char*, const std::optional<fs::path>&> outputs[] = {
        {"--trace-out", o.traceOut}, {"--screenshot", o.screenshot}, {"--record", o.record}};
    for (const auto& [option, output] : outputs)
        for (const auto& [what, input] : inputs)
            if (output && input && SameFile(*output, *input)) {
                LogError(std::string(option) + ": '" + output->string() + "' is " + what +
                         " of this run; it is not overwritten");
                return false;
            }
    return true;
}

std::ostream* OpenTraceOut(const RunOptions& o, std::ofstream& file, std::ostream& standardOut) {
    if (!o.traceOut) return &standardOut;
    file.open(*o.traceOut, std::ios::binary | std::ios::trunc);
    if (file) return &file;
    LogError("--trace-out: cannot write '" + o.traceOut->string() + "'");
    return nullptr;
}

// Loads the start scene: --scene by path (with its build index when the build lists it), or
// --scene-index. False (logged) when it cannot be loaded.
bool LoadStartScene(const RunOptions& o, SceneManager& scenes) {
    ContentErrors errors;
    if (!scenes.UseBuild(o.build, errors)) {
        LogAll(errors);
        return false;
    }
    bool loaded = false;
    if (o.scenePath) {
        const auto& paths = scenes.scenePaths();
        auto it = std::find(paths.begin(), paths.end(), *o.scenePath);
        loaded = scenes.LoadScenePath(*o.scenePath, it == paths.end() ? -1 : int(it - paths.begin()), &errors);
    } else {
        loaded = scenes.LoadScene(o.sceneIndex.value_or(0), &errors);
    }
    if (!loaded) LogError("the start scene could not be loaded");  // the scene manager has logged why
    return loaded;
}

// Runs frames until --frames or --seconds is reached, the game quits, traces cannot be written, a
// replay's frames run out or a signal asks a recorded run to stop; windowed runs without --dt
// measure real frame times.
void PlayFrames(const RunOptions& o, World& world, FrameLoop& loop, bool windowed, TraceWriter& trace,
                std::ostream& out, const FrameCallback& afterFrame, const Recording* replay, Recorder* recorder) {
    FrameClock clock;
    for (int64_t frame = 0;; ++frame) {
        if (o.frames && frame >= *o.frames) break;
        if (o.seconds && ReachedTime(world.time().unscaledTime(), *o.seconds)) break;
        if (replay && size_t(frame) >= replay->frameTimes.size()) break;
        if (recorder && Recorder::stopRequested()) {
            LogInfo("--record: stopped by a signal after frame " + std::to_string(frame));
            break;
        }
        const bool measured = windowed && !o.dt;
        const float dt = replay     ? replay->frameTimes[size_t(frame)]
                         : measured ? clock.Next(world.time().targetFrameRate())
                                    : float(o.dt.value_or(RunOptions::kHeadlessDt));
        if (recorder) recorder->Frame(dt);
        loop.RunFrame(dt);
        trace.WriteFrame(world, out);
        if (afterFrame) afterFrame(world);
        if (loop.quitRequested() || !out) break;  // nobody reads traces that cannot be written
    }
}

// Whether a run wrote its traces and its screenshot; false (logged) when one could not be written.
bool OutputsWritten(const RunOptions& o, const World& world, std::ostream& out, const WindowedFrame* windowed) {
    out.flush();
    if (!out) {
        LogError(o.traceOut ? "--trace-out: writing '" + o.traceOut->string() + "' failed" : "writing traces failed");
        return false;
    }
    if (windowed && windowed->shotFailed) return false;
    if (windowed && o.screenshot && !windowed->shotTaken) {
        LogError("--screenshot: the run ended at " + SecondsText(world.time().unscaledTime()) + " s, before --at " +
                 SecondsText(o.screenshotAt.value_or(0.0)) + " s; '" + o.screenshot->string() + "' was not written");
        return false;
    }
    return true;
}

// The exit status of a run that played: 1 when its traces or its screenshot could not be written,
// or when it met content errors (each logged when it was met; the run plays on to its end).
int EndStatus(const RunOptions& o, const World& world, std::ostream& out, const WindowedFrame* windowed) {
    const bool written = OutputsWritten(o, world, out, windowed);
    const int errors = world.contentErrorCount();
    if (errors > 0)
        LogError("keyway: the run met " + std::to_string(errors) +
                 (errors == 1 ? " content error" : " content errors") + " (logged above)");
    return written && errors == 0 ? 0 : 1;
}

// A fresh temporary folder, removed with everything in it when this ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "keyway-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The settings file of the run: --settings, a replay's recorded settings written into scratch,
// or the user's. Empty (logged) when a replay's cannot be written.
fs::path SettingsFile(const RunOptions& o, const Recording* replay, std::optional<ScratchFolder>& scratch) {
    if (o.settings) return *o.settings;
    if (!replay) return SettingsStore::DefaultFile();
    scratch.emplace();
    const fs::path file = scratch->path() / "settings.json";
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << Json(replay->start.settings).dump() << '\n';
    f.close();
    if (!scratch->path().empty() && f) return file;
    LogError("--replay: cannot write the recorded settings into a temporary file");
    return {};
}

// How this run starts, for its recording.
RecordingStart StartOf(const RunOptions& o, const SettingsStore& store, const InputState& input) {
    RecordingStart start;
    start.seed = o.seed;
    start.build = o.build;
    start.scenePath = o.scenePath;
    start.sceneIndex = o.sceneIndex.value_or(0);
    start.adverts = o.adverts;
    start.screen = input.screenSize();
    start.settings = store.values();
    return start;
}

// Plays the start scene: headless with a fixed frame time when window is null, otherwise in the
// window with real frame times, platform input, sound and the renderer. A replay plays headless
// with its recorded frame times and events.
int RunGame(const RunOptions& o, Content& content, std::ostream& standardOut, Window* window,
            const FrameCallback& afterFrame, Recording* replay) {
    TraceWriter trace;
    InputTimeline timeline;
    std::ofstream file;
    std::optional<ScratchFolder> scratch;
    const fs::path settingsFile = SettingsFile(o, replay, scratch);
    if (settingsFile.empty()) return 1;
    if (!AddTraces(o, trace) || !LoadTimeline(o, replay, timeline) || !OutputsSpareInputs(o, settingsFile)) return 1;
    std::ostream* out = OpenTraceOut(o, file, standardOut);
    if (!out) return 1;
    if (!content.projectErrors().empty()) {
        LogAll(content.projectErrors());
        return 1;
    }

    SettingsStore store(settingsFile, [](const std::string& line) { LogWarning(line); });
    if (replay && o.settings && store.values() != replay->start.settings)
        LogWarning("--replay: the settings file '" + o.settings->string() +
                   "' holds other values than the recording started with; the replay may go differently");
    InputState input;
    if (replay) input.SetScreenSize(replay->start.screen);
    World world;
    world.random().Seed(o.seed);
    world.SetService<SettingsStore>(&store);
    world.SetService<InputState>(&input);
    SceneManager scenes(world, content);  // a service of the world from here on
    FrameLoop loop(world, input, &scenes);
    world.SetService<FrameLoop>(&loop);
    if (timeline.eventCount() > 0) loop.inputHooks.push_back([&] { timeline.Apply(world, input, loop); });
    std::optional<SdlInputSource> platformInput;
    std::optional<Recorder> recorder;
    if (window) {
        platformInput.emplace();
        platformInput->SetWindow(window->handle(), input);
        platformInput->onFocus = [&world, &recorder](bool focused) {
            if (recorder) recorder->Add({{"focus", focused}});
            world.SendApplicationFocus(focused);
        };
    }
    if (o.record) {  // from here on, with the screen's size known
        recorder.emplace(*o.record, StartOf(o, store, input), world.time());
        std::string why;
        if (!recorder->ready(why)) {
            LogError("--record: " + why);
            return 1;
        }
        recorder->Listen(input);
        timeline.onWorldAction = [&recorder](const Json& action) { recorder->Add(action); };
    }
    EngineModules modules(world, loop, content, window == nullptr, platformInput ? &*platformInput : nullptr);
    // A headless run starts no program: a web address it is asked to open is only logged.
    std::optional<ScopedUrlLauncher> headlessUrls;
    if (!window) headlessUrls.emplace(LogInsteadOfOpening);
    std::optional<WindowedFrame> windowed;
    std::optional<DebugLines> gizmos;
    if (window) {
        windowed.emplace(*window, world, o);
        loop.inputHooks.push_back([&] {  // after the modules' hooks: SDL's queue has been drained
            if (platformInput->quitRequested() && !loop.quitRequested()) {
                if (recorder) recorder->Add({{"quit", true}});
                loop.RequestQuit();
            }
            window->ApplyRequests();
        });
        if (o.gizmos) {
            gizmos.emplace(world);
            loop.renderHooks.push_back([&] { DrawReachSpheres(world, *gizmos); });
        }
        loop.renderHooks.push_back([&] { windowed->Render(loop); });
    }
    Adverts adverts(world, o.adverts ? MakeScriptedAdverts(*o.adverts) : nullptr);
    EndOfRun end{world};
    trace.mixerParameter = [&modules](std::string_view name) -> std::optional<float> {
        float value;
        if (const AudioMixer* m = modules.audio().mixer(); m && m->GetFloat(name, value)) return value;
        return std::nullopt;
    };
    // A placed character capsule moves with its object instead of sweeping there.
    timeline.place = PlaceObject;

    if (!LoadStartScene(o, scenes)) return 1;
    trace.WarnUnknownTypes();
    PlayFrames(o, world, loop, window != nullptr, trace, *out, afterFrame, replay, recorder ? &*recorder : nullptr);
    int status = EndStatus(o, world, *out, windowed ? &*windowed : nullptr);
    std::string why;
    if (recorder && !recorder->Finish(why)) {
        LogError(why);
        status = 1;
    }
    return status;
}

int Run(const std::vector<std::string>& args, std::ostream& out, const FrameCallback& afterFrame) {
    RunOptions options;
    std::string error;
    std::span<const std::string> rest(args);
    if (!rest.empty()) rest = rest.subspan(1);
    if (!ParseCommandLine(rest, options, error)) {
        LogError("keyway: " + error);
        LogError(kUsageHint);
        return 1;
    }
    if (options.help) {
        out << UsageText();
        out.flush();
        return 0;
    }
    if (options.screenshotAt && !options.screenshot) {
        LogError("keyway: --at: needs --screenshot FILE (the moment of a screenshot)");
        LogError(kUsageHint);
        return 1;
    }
    // Options of windowed runs only.
    const std::pair<bool, const char*> windowedOnly[] = {
        {options.screenshot.has_value(), "--screenshot: screenshots are taken of windowed runs"},
        {options.gizmos, "--gizmos: the reach overlay is drawn in windowed runs"}};
    for (const auto& [given, what] : windowedOnly)
        if (given && (options.headless || options.check)) {
            LogError(std::string("keyway: ") + what + ", not with " + (options.headless ? "--headless" : "--check"));
            LogError(kUsageHint);
            return 1;
        }
    fs::path root = options.content ? *options.content : DefaultContentRoot(args.empty() ? "" : args[0]);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        LogError("keyway: the content folder '" + root.string() + "' does not exist" +
                 (options.content ? "" : "; name one with --content FOLDER"));
        return 1;
    }
    std::optional<Recording> replay;
    if (options.replay) {
        replay.emplace();
        std::vector<std::string> errors;
        if (!replay->Load(*options.replay, errors)) {
            for (const std::string& e : errors) LogError("--replay: " + e);
            return 1;
        }
        // The replay starts as the recorded run did.
        const RecordingStart& start = replay->start;
        options.build = start.build;
        options.scenePath = start.scenePath;
        options.sceneIndex = start.scenePath ? std::nullopt : std::optional<int>(start.sceneIndex);
        options.seed = start.seed;
        options.adverts = start.adverts;
    }
    RegisterEngineTypes();
    Content content(root);
    if (options.check) return Check(content, options);
    if (options.headless || replay)
        return RunGame(options, content, out, nullptr, afterFrame, replay ? &*replay : nullptr);
    Window window;
    std::string why;
    if (!window.Open(Window::Options{}, why)) {
        LogError("keyway: " + why);
        return 1;
    }
    return RunGame(options, content, out, &window, afterFrame, nullptr);
}

}  // namespace

fs::path DefaultContentRoot(const std::string& programName) {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec && !programName.empty()) program = fs::absolute(programName, ec);
    if (!program.empty()) {
        fs::path beside = program.parent_path() / "content";
        if (fs::is_directory(beside, ec)) return beside;
    }
    return "content";
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, const FrameCallback& afterFrame) {
    try {
        return Run(args, out, afterFrame);
    } catch (const std::exception& e) {
        LogError(std::string("keyway: ") + e.what());
    } catch (...) {
        LogError("keyway: stopped by an unknown failure");
    }
    return 1;
}

int RunMain(int argc, char** argv) {
    // A reader that goes away (keyway ... | head) makes writes fail instead of killing the process,
    // so the run ends with a message and status 1.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    return RunCommand(args, std::cout);
}

}  // namespace kw
