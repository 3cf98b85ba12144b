// The first level with working devices beside it, played headless with the character at one of them:
//   mechanism_bench [--devices 0|20] [--loads 0|30] [--seconds S] [--content DIR]
//   (MECHANISM_BENCH_VERBOSE=1 lists the frames that allocated, by real time)
// The scene is the first level set's, with a floor at x = 300 carrying five levers, two two-ground
// levers, three scaffolds, three crane containers with two crane posts and a door post, and two
// winds of each kind. After the start sequence the character is put beside the first lever and
// the interaction button is held down, so that lever cycles stroke after stroke; the winds sweep
// and pause, the containers travel slowly (0.2 units per second) to their stops.
// --loads 30 adds fifteen movable boxes with their target spots, fifteen numbered blocks with their
// slots and a capstan with its door on a floor at x = 400; the character is put there instead,
// beside the first box, and the hold button is pressed once, so it carries that box from then on,
// while the capstan winds back against its stop. Frames from 8 s on are measured: the median and
// 95th-percentile cost of a frame (game logic, physics, animators and audio state; nothing is
// drawn headless) and the heap allocations per frame. --devices 0 runs the level alone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "app/Runner.h"
#include "bench/AllocationCounter.h"
#include "bench/RunMeasure.h"
#include "engine/core/World.h"
#include "game/GameTypes.h"
#include "game/mechanisms/CraneAnimation.h"
#include "game/mechanisms/Lever.h"
#include "game/mechanisms/MovableBox.h"
#include "game/mechanisms/Tornado.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kMeasureFrom = 8.0;  // the start sequence (6.5 s) and the character's landing
constexpr float kFloorX = 300;        // the devices' floor, far from the level's own course
constexpr float kLoadsX = 400;        // the loads' floor
constexpr size_t kMaxFrames = 60 * 600;

json Obj(const std::string& id, json position, json components, json children = json::array()) {
    return {{"id", id}, {"position", position}, {"components", components}, {"children", children}};
}
json Child(const std::string& name, json position, json components, json children = json::array()) {
    return {{"name", name}, {"position", position}, {"components", components}, {"children", children}};
}
json Handle() {
    return Child("Handle", {0, 1, 0}, {{{"type", "Animator"}, {"controller", "animators/bench-handle.json"}}});
}

// Twenty devices in a row along z on a floor at x = kFloorX, 6 units apart.
json Devices() {
    json objects = json::array();
    objects.push_back(Obj("benchFloor", {kFloorX, -0.5, 60}, {{{"type", "BoxCollider"}, {"size", {40, 1, 160}}}}));
    int n = 0;
    auto at = [&](float dx = 0) { return json{kFloorX + dx, 0, 6.0f * float(n++)}; };
    for (int i = 0; i < 5; ++i) {
        std::string id = "lever" + std::to_string(i);
        json place = at();
        json track = Obj(id + "Track", {place[0].get<float>() + 4, 0, place[2]}, json::array(),
                         {Child("Ground", {2.5, 0, 0}, json::array())});
        objects.push_back(track);
        objects.push_back(Obj(id, place,
                              {{{"type", "Lever"},
                                {"t_Lever", "#" + id + "/Handle"},
                                {"t_Ground", "#" + id + "Track/Ground"},
                                {"handleAnim", "#" + id + "/Handle"},
                                {"closePos", 2.5},
                                {"GroundPivot", -1},
                                {"direction", "X"},
                                {"isOpen", i % 2 == 1}}},
                              {Handle()}));
    }
    for (int i = 0; i < 2; ++i) {
        std::string id = "twoGround" + std::to_string(i);
        objects.push_back(
            Obj(id, at(),
                {{{"type", "OneLeverTwoGround"},
                  {"lever", "#" + id + "/Handle"},
                  {"ground1", "#" + id + "/Ground1"},
                  {"ground2", "#" + id + "/Ground2"},
                  {"leverAnim", "#" + id + "/Handle"}}},
                {Handle(), Child("Ground1", {3, 0, 0}, json::array()), Child("Ground2", {-3, 0, 0}, json::array())}));
    }
    for (int i = 0; i < 3; ++i) {
        std::string id = "scaffold" + std::to_string(i);
        objects.push_back(Obj(id, at(),
                              {{{"type", "Scoffolding"},
                                {"t_Lever1", "#" + id + "/Handle"},
                                {"t_Ground", "#" + id + "/Ground"},
                                {"lever1Anim", "#" + id + "/Handle"}}},
                              {Handle(), Child("Ground", {0, 0, 0}, json::array())}));
    }
    for (int i = 0; i < 3; ++i) {
        std::string id = "rail" + std::to_string(i);
        objects.push_back(
            Obj(id, at(), json::array(),
                {Child("Container", {-10.75 + 3 * i, 0, 0}, {{{"type", "CraneAnimation"}, {"speed", 0.2}}})}));
    }
    for (int i = 0; i < 2; ++i)
        objects.push_back(Obj("cranePost" + std::to_string(i), at(),
                              {{{"type", "CraneButton"},
                                {"isBlueContainer", true},
                                {"blueContainer", "#rail" + std::to_string(i) + "/Container"}}}));
    objects.push_back(Obj("benchDoor", {kFloorX + 6, 0, 6.0f * float(n)},
                          {{{"type", "OnlyFrontOpenDoor"}, {"door", "#benchDoor/Leaf"}}},
                          {Child("Leaf", {0, 0, 0}, json::array())}));
    objects.push_back(Obj(
        "doorPost", at(),
        {{{"type", "AudioSource"},
          {"clip", "sounds/door.wav"},
          {"playOnAwake", false},
          {"outputAudioMixerGroup", "audio/main.mixer.json#SFX"}},
         {{"type", "CraneButton"}, {"isBlueContainer", false}, {"door", "#benchDoor"}, {"audioSource", "#doorPost"}}}));
    for (int i = 0; i < 4; ++i) {
        std::string id = "wind" + std::to_string(i);
        json wind = Child(
            "Wind", {0, 0, 0}, {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {1, 2, 1}}}},
            {Child("Swirl", {0, 0, 0}, {{{"type", "ParticleSystem"}, {"emissionRate", 30}, {"maxParticles", 60}}})});
        objects.push_back(
            Obj(id, at(), {{{"type", i < 2 ? "Tornado" : "Tornado2"}, {"wind", "#" + id + "/Wind"}}}, {wind}));
    }
    return objects;
}

json Box(json size) { return {{"type", "BoxCollider"}, {"size", size}}; }

// Fifteen boxes and fifteen numbered blocks with their slots, in two rows 3 units apart along z on
// a floor at x = kLoadsX, and a capstan at the end of the rows.
json Loads() {
    json objects = json::array();
    objects.push_back(Obj("loadsFloor", {kLoadsX, -0.5, 30}, {Box({30, 1, 80})}));
    for (int i = 0; i < 15; ++i) {
        std::string id = "box" + std::to_string(i);
        float z = 3.0f * float(i);
        objects.push_back(Obj(id + "Target", {kLoadsX + 2, 0, z}, json::array()));
        objects.push_back(Obj(id, {kLoadsX, 0.5, z},
                              {Box({1, 1, 1}),
                               {{"type", "Rigidbody"}, {"mass", 50}},
                               {{"type", "MovableBox"}, {"trigger", "#" + id + "Target"}}}));
        std::string block = "block" + std::to_string(i);
        objects.push_back(Obj(block + "Slot", {kLoadsX - 6, 0, z},
                              {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {1, 3, 1}}, {"center", {0, 1.5, 0}}},
                               {{"type", "BlockTrigger"}, {"triggerNumber", i + 1}}}));
        objects.push_back(Obj(block, {kLoadsX - 4, 0.5, z},
                              {Box({0.8, 0.8, 0.8}), {{"type", "Rigidbody"}, {"mass", 50}},
                               {{"type", "blockType"}, {"blockNumber", i + 1}}}));
    }
    json bars = json::array(), barObjects = json::array();
    for (int k = 0; k < 4; ++k) {
        float a = float(k) * 1.5707963f;
        barObjects.push_back(Child("Bar" + std::to_string(k), {1.6f * std::sin(a), 0, 1.6f * std::cos(a)},
                                   {Box({0.2, 1, 0.2})}));
        bars.push_back("#capstan/Rotor/Bar" + std::to_string(k));
    }
    json rotor = Child("Rotor", {0, 0, 0},
                       {{{"type", "Rigidbody"}, {"mass", 20}},
                        {{"type", "HingeJoint"},
                         {"axis", {0, 1, 0}},
                         {"useLimits", true},
                         {"limits", {{"min", 0}, {"max", 350}}},
                         {"useMotor", true}},
                        {{"type", "CapstartDoor"}, {"Door", "#capstan/Gate/Door"}}},
                       barObjects);
    json gate = Child("Gate", {4, 0, 0}, json::array(), {Child("Door", {0, 0, 0}, {Box({1, 2, 0.2})})});
    gate["scale"] = {2, 1, 1};
    objects.push_back(Obj("capstan", {kLoadsX, 0, 48}, {{{"type", "PlayerCapstar"}, {"f", bars}, {"UserDistance", 2.5}}},
                          {rotor, gate}));
    return objects;
}

const char* kHandleController = R"({"format": "keyway-animator/1",
  "parameters": [{"name": "playRed", "type": "bool"}, {"name": "playGreen", "type": "bool"},
                 {"name": "play", "type": "bool"}],
  "states": [{"name": "Rest"}]})";

struct Samples {
    std::vector<double> costs;  // microseconds
    uint64_t allocations = 0;
    size_t allocatingFrames = 0;
    std::vector<std::pair<double, uint64_t>> listed;  // (real time, allocations)
    std::chrono::steady_clock::time_point last;
    uint64_t lastAllocations = 0;
    bool started = false;
    // What the devices did while measured, to show they worked.
    int leverFlips = 0, windPauses = 0;
    bool leverOpen = false, windPlaying = true;
    float containerFrom = 0, containerTo = 0;
    const kw::MovableBox* firstBox = nullptr;  // found before it is carried (it moves under the character)
    bool carried = false;
};

void Watch(const kw::World& world, Samples& s) {
    const kw::Object* lever = world.FindPath("/lever0");
    const kw::Object* wind = world.FindPath("/wind0");
    const kw::Object* container = world.FindPath("/rail0/Container");
    if (!lever || !wind || !container) return;
    bool open = lever->GetComponent<kw::Lever>()->isOpen;
    bool playing = wind->GetComponent<kw::Tornado>()->play;
    s.leverFlips += open != s.leverOpen;
    s.windPauses += s.windPlaying && !playing;
    s.leverOpen = open;
    s.windPlaying = playing;
    float x = container->transform().localPosition().x;
    if (s.costs.size() == 1) s.containerFrom = x;
    s.containerTo = x;
}

void WatchLoads(const kw::World& world, Samples& s) {
    if (!s.firstBox)
        if (const kw::Object* box = world.FindPath("/box0")) s.firstBox = box->GetComponent<kw::MovableBox>();
    s.carried = s.firstBox && s.firstBox->playerConnect;
}

}  // namespace

int main(int argc, char** argv) {
    int devices = 20;
    int loads = 0;
    int seconds = 60;
    fs::path content = fs::path(KEYWAY_SOURCE_DIR) / "content";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--devices")
            devices = std::atoi(argv[i + 1]);
        else if (a == "--loads")
            loads = std::atoi(argv[i + 1]);
        else if (a == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        else if (a == "--content")
            content = argv[i + 1];
        else {
            std::fprintf(stderr, "mechanism_bench: unknown option '%s'\n", a.c_str());
            return 1;
        }
    }
    if (devices != 0 && devices != 20) {
        std::fprintf(stderr, "mechanism_bench: --devices is 0 or 20\n");
        return 1;
    }
    if (loads != 0 && loads != 30) {
        std::fprintf(stderr, "mechanism_bench: --loads is 0 or 30\n");
        return 1;
    }

    // A content folder of links to the real one, with the bench scene, its handle controller and
    // its input timeline beside them.
    fs::path dir = fs::temp_directory_path() / ("keyway-mechanism-bench-" + std::to_string(::getpid()));
    fs::path bench = dir / "content";
    fs::create_directories(bench);
    for (const auto& entry : fs::directory_iterator(content))
        if (entry.path().filename() != "scenes" && entry.path().filename() != "animators")
            fs::create_directory_symlink(fs::absolute(entry.path()), bench / entry.path().filename());
    for (const char* sub : {"scenes", "animators"}) {
        fs::create_directories(bench / sub);
        for (const auto& entry : fs::directory_iterator(content / sub))
            fs::create_symlink(fs::absolute(entry.path()), bench / sub / entry.path().filename());
    }
    std::ofstream(bench / "animators" / "bench-handle.json") << kHandleController;
    json scene = json::parse(std::ifstream(content / "scenes" / "set1.json"));
    if (devices > 0)
        for (json& o : Devices()) scene["objects"].push_back(o);
    if (loads > 0)
        for (json& o : Loads()) scene["objects"].push_back(o);
    std::ofstream(bench / "scenes" / "bench-mechanisms.json") << scene.dump(1);
    json timeline = {{"events",
                      {{{"at", 7.0}, {"place", "tag:Player"}, {"to", {kFloorX, 0.05, 0.5}}},
                       {{"at", 7.5}, {"set", "ControlSetup.InteractionButtonDown"}, {"value", true}}}}};
    if (loads > 0)
        timeline = {{"events",
                     {{{"at", 7.0}, {"place", "tag:Player"}, {"to", {kLoadsX - 1, 0.05, 0}}},
                      {{"at", 7.5}, {"set", "ControlSetup.HoldObjectButtonDown"}, {"value", true}},
                      {{"at", 7.6}, {"set", "ControlSetup.HoldObjectButtonDown"}, {"value", false}}}}};
    std::ofstream(dir / "input.json") << timeline.dump();
    std::ofstream(dir / "settings.json") << R"({"SelectedLevel": 0, "OpenedLevel": 0})";

    kw::RegisterGameTypes();
    Samples s;
    s.costs.reserve(kMaxFrames);
    s.listed.reserve(4096);
    kw::bench::DiscardBuffer discard;
    std::ostream out(&discard);
    int status =
        kw::RunCommand({"keyway", "--headless", "--content", bench.string(), "--scene", "scenes/bench-mechanisms.json",
                        "--settings", (dir / "settings.json").string(), "--input", (dir / "input.json").string(),
                        "--seconds", std::to_string(seconds)},
                       out, [&](const kw::World& world) {
                           auto now = std::chrono::steady_clock::now();
                           uint64_t allocations = kw::bench::AllocationCount();
                           if (s.started && s.costs.size() < kMaxFrames) {
                               s.costs.push_back(std::chrono::duration<double, std::micro>(now - s.last).count());
                               uint64_t n = allocations - s.lastAllocations;
                               s.allocations += n;
                               if (n > 0) {
                                   ++s.allocatingFrames;
                                   if (s.listed.size() < s.listed.capacity())
                                       s.listed.emplace_back(world.time().unscaledTime(), n);
                               }
                           }
                           if (s.started && devices > 0) Watch(world, s);
                           if (loads > 0) WatchLoads(world, s);
                           s.started = world.time().unscaledTime() >= kMeasureFrom;
                           s.last = std::chrono::steady_clock::now();
                           s.lastAllocations = kw::bench::AllocationCount();
                       });
    fs::remove_all(dir);
    if (status != 0) {
        std::fprintf(stderr, "mechanism_bench: the run failed (status %d)\n", status);
        return 1;
    }
    std::printf("devices %d, loads %d: %zu frames measured, %zu of them allocated\n", devices, loads,
                s.costs.size(), s.allocatingFrames);
    std::printf("median_frame_us %.1f\np95_frame_us %.1f\nallocations_per_frame %.3f\n",
                kw::bench::Percentile(s.costs, 0.5), kw::bench::Percentile(s.costs, 0.95),
                s.costs.empty() ? 0.0 : double(s.allocations) / double(s.costs.size()));
    if (devices > 0)
        std::printf(
            "while measured: the lever in reach flipped %d times, the first wind paused %d times, the first "
            "container went from x %.2f to %.2f\n",
            s.leverFlips, s.windPauses, s.containerFrom, s.containerTo);
    if (loads > 0) std::printf("at the end the character %s the first box\n", s.carried ? "carries" : "does not carry");
    if (std::getenv("MECHANISM_BENCH_VERBOSE"))
        for (auto [t, n] : s.listed) std::printf("  t=%.3f allocations=%llu\n", t, (unsigned long long)n);
    return 0;
}
