#pragma once
// Runs the keyway command in-process on small content folders written by the test, with a few
// components of its own registered for the scenes to use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "platform/SettingsStore.h"
#include "tests/support/TextFiles.h"

namespace kw::apptest {

namespace fs = std::filesystem;

class Probe : public Behaviour {
public:
    KW_COMPONENT(Probe, Behaviour)
    int count = 0;
    float speed = 1;
    void Bump() { ++count; }
    void Add(int n) { count += n; }
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("count", &Probe::count)
            .Field("speed", &Probe::speed)
            .Method("Bump", &Probe::Bump)
            .Method("Add", &Probe::Add);
    }
};

// Sees what the frame's callbacks see: Probe's count as Update reads it, and the input state.
class Echo : public Behaviour {
public:
    KW_COMPONENT(Echo, Behaviour)
    Ref<Probe> probe;
    std::vector<Ref<Object>> items;
    std::vector<int> numbers;
    int seenInFixedUpdate = -1;
    int seenInUpdate = -1;
    bool keyHeld = false;
    int keyPresses = 0;
    float axis = 0;
    int touches = 0;
    void FixedUpdate() override { seenInFixedUpdate = probe ? probe->count : -1; }
    void Update() override {
        seenInUpdate = probe ? probe->count : -1;
        if (auto* input = world().service<InputState>()) {
            keyHeld = input->GetKey("E");
            keyPresses += input->GetKeyDown("E");
            axis = input->GetAxisRaw("Horizontal");
            touches = int(input->touches().size());
        }
    }
    void Vanish() { world().Destroy(object()); }
    void Save(int level) { world().service<SettingsStore>()->SetInt("OpenedLevel", level); }
    static void Reflect(TypeBuilder<Echo>& t) {
        t.Field("probe", &Echo::probe)
            .Field("items", &Echo::items)
            .Field("numbers", &Echo::numbers)
            .Field("seenInFixedUpdate", &Echo::seenInFixedUpdate)
            .Field("seenInUpdate", &Echo::seenInUpdate)
            .Field("keyHeld", &Echo::keyHeld)
            .Field("keyPresses", &Echo::keyPresses)
            .Field("axis", &Echo::axis)
            .Field("touches", &Echo::touches)
            .Method("Vanish", &Echo::Vanish)
            .Method("Save", &Echo::Save);
    }
};

// Wanders by random steps each frame, so a trace shows whether runs repeat exactly.
class Wanderer : public Behaviour {
public:
    KW_COMPONENT(Wanderer, Behaviour)
    float speed = 1;
    void Update() override {
        Random& r = world().random();
        transform().Translate(vec3(r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f)) * speed * world().time().deltaTime());
        transform().Rotate(vec3(0, r.Range(0.0f, 90.0f) * world().time().deltaTime(), 0));
    }
    static void Reflect(TypeBuilder<Wanderer>& t) { t.Field("speed", &Wanderer::speed); }
};

inline void RegisterTestTypes() {
    Registry::Get().Of<Probe>();
    Registry::Get().Of<Echo>();
    Registry::Get().Of<Wanderer>();
}

using test::Contains;
using test::Count;
using test::ReadText;
using test::WriteText;

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Arguments as a command line shows them, for naming a case.
inline std::string ArgsText(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

struct RunResult {
    int status = -1;
    std::string out;  // standard output: traces and help
    std::string log;  // every log line, one per line
};

// A content folder in a fresh temporary directory, removed afterwards. Its main build lists
// scenes/a.json and scenes/b.json; tests write those scenes (and any other file) themselves.
class Sandbox {
public:
    Sandbox() {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("keyway-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content");
        Write("builds/main.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        RegisterTestTypes();
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    fs::path content() const { return dir_ / "content"; }
    fs::path dir() const { return dir_; }
    // A file inside the content folder.
    void Write(const std::string& contentPath, const std::string& text) const {
        WriteText(content() / contentPath, text);
    }
    // A scene file holding these objects (a JSON array's inside).
    void Scene(const std::string& contentPath, const std::string& objects) const {
        Write(contentPath, R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}");
    }
    // A file beside the content folder (timelines, settings, trace output).
    fs::path File(const std::string& name, const std::string& text) const {
        WriteText(dir_ / name, text);
        return dir_ / name;
    }

    // Runs keyway with these arguments; --content and --settings point into the sandbox unless given.
    RunResult Run(std::vector<std::string> args) const {
        bool hasContent = false, hasSettings = false;
        for (const std::string& a : args) {
            hasContent |= a.starts_with("--content");
            hasSettings |= a.starts_with("--settings");
        }
        if (!hasContent) args.insert(args.end(), {"--content", content().string()});
        if (!hasSettings) args.insert(args.end(), {"--settings", (dir_ / "settings.json").string()});
        return RunRaw(args);
    }

    // Runs keyway with exactly these arguments.
    static RunResult RunRaw(const std::vector<std::string>& args) {
        RunResult r;
        std::vector<std::string> argv{"keyway"};
        argv.insert(argv.end(), args.begin(), args.end());
        LogSink old = SetLogSink([&r](LogLevel, std::string_view line) {
            r.log.append(line);
            r.log += '\n';
        });
        std::ostringstream out;
        r.status = RunCommand(argv, out);
        SetLogSink(std::move(old));
        r.out = out.str();
        return r;
    }

private:
    fs::path dir_;
};

}  // namespace kw::apptest
