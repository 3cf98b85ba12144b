// Every level draft played through along its written route by a playable character with its real
// movement controller and level logic: the test steers the input state toward each waypoint,
// presses jump before each jump, works each device as a finger on its button (or the key E)
// does, taps the Hold button to pick up and put down each crate and block, holds the stick forward
// while pushing a capstan round until its door is open, waits at each wait point until the plan's
// bot, tornado and platform timings say it is safe (or the device has got where it sends what it
// moves), and stands still while riding. The level must give up every key, open its gate and be
// finished with all three hearts, within the short play the plan promises, with every load set
// where the plan carries it; and the bots, tornadoes and platforms must move exactly as the plan
// describes them, since input timelines are written from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/EngineModules.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "game/GameTypes.h"
#include "game/character/CameraTarget.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/ThirdPersonController.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameManager.h"
#include "game/common/Level.h"
#include "game/controls/ControlSetup.h"
#include "engine/render/ParticleSystem.h"
#include "game/hazards/Ball.h"
#include "game/hazards/Door.h"
#include "game/hazards/ObjectButton.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/hazards/OnlyFrontOpenDoubleDoor.h"
#include "game/hazards/ParentPlayer.h"
#include "tests/content/LevelPlans.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using nlohmann::json;
using test::ContentRoot;
using test::LevelKeys;
using test::PlanOf;
constexpr auto V = test::PlanVec;

constexpr float kFrame = 0.02f;
constexpr float kWalk = 2.0f;

// Something that goes from a to b and back, resting `pause` at each end and taking `travel` each
// way, starting at a: the plan's description of bots and platforms.
// A tornado's wind is one that sets off at once: it starts `lead` seconds into the cycle.
struct Shuttle {
    vec3 a, b;
    float travel, pause;
    Transform* actual = nullptr;
    float lead = 0;

    float period() const { return 2 * (travel + pause); }
    vec3 At(float t) const {
        t = std::fmod(t + lead, period());
        if (t < pause) return a;
        t -= pause;
        if (t < travel) return glm::mix(a, b, t / travel);
        t -= travel;
        if (t < pause) return b;
        return glm::mix(b, a, (t - pause) / travel);
    }
    // Seconds it has rested at a (or b) now; negative when it is not resting there.
    float RestingAt(bool atA, float t) const {
        t = std::fmod(t, period());
        float start = atA ? 0 : pause + travel;
        return t >= start && t < start + pause ? t - start : -1;
    }
};

// A timed hazard as its plan describes it: whether each of its harmful volumes may be switched on
// and reach the body of a character standing on its floor, at t seconds after the level was made.
// Real-time waits and exit times end on the first frame at or past their time, so each lets the
// hazard fall up to a frame behind the plan; the windows allow for that and a little more.
struct TimedHazard {
    json plan;
    std::vector<Transform*> volumes;
    int harmfulFrames = 0;  // frames in which a volume really reached the body

    static constexpr float kSlack = 0.1f;
    static constexpr float kBody[2] = {0.05f, 1.9f};  // the character's body above its floor

    bool Harmful(size_t i, float t) const {
        const std::string kind = plan["kind"];
        const float h = plan["size"][1];
        auto within = [t](float from, float to) { return t >= from - kSlack && t <= to + kSlack; };
        if (kind == "poleTrap") {
            // Shots every period; the spikes rise from rest to the floor and sink at once.
            const float period = plan["period"], rest = plan["rest"], speed = plan["speed"];
            const float reach = kBody[0] - h;  // the pole's local height from which it reaches the body
            const float a = (reach - rest) / speed, b = -rest / speed - reach / speed;
            for (int n = std::max(1, int(t / period) - 1); n <= int(t / period) + 1; ++n)
                if (within(n * period + a, n * period + b + 2 * n * kFrame)) return true;
        } else if (kind == "poleGroup") {
            // Down for `closed`, then up for `open` (the rise in its first `move` s) and down again
            // for `closed` (the sink in its first `move` s), each state one frame late at most.
            const float closed = plan["closed"], open = plan["open"], move = plan["move"], down = plan["down"];
            const float reach = kBody[0] - h;
            const float a = (reach - down) / -down * move, b = -reach / -down * move;
            const float period = open + closed;
            for (int n = std::max(0, int((t - closed) / period) - 1); n <= int((t - closed) / period) + 1; ++n) {
                const float start = closed + n * period;
                if (within(start + a, start + open + b + (2 * n + 2) * kFrame)) return true;
            }
        } else if (kind == "flameRow") {
            // One jet per cycle in turn: off, warming, burning; three waits a cycle.
            const float off = plan["off"], warm = plan["warm"], burn = plan["burn"];
            const float cycle = off + warm + burn;
            const int jets = int(plan["volumes"].size());
            for (int m = std::max(0, int(t / cycle) - 2); m <= int(t / cycle) + 1; ++m) {
                if (m % jets != int(i)) continue;
                const float start = m * cycle + off + warm;
                if (within(start, start + burn + 3 * (m + 1) * kFrame)) return true;
            }
        } else if (kind == "swing") {
            // Held aside until the first pulse; then a swing across every `wait` s, a frame late at
            // most each time.
            const float wait = plan["wait"], sweep = plan["sweep"];
            for (int n = std::max(1, int(t / wait) - 1); n <= int(t / wait) + 1; ++n)
                if (within(n * wait, n * wait + sweep + (n + 1) * kFrame)) return true;
        } else if (kind == "sweeper") {
            return true;  // it never stops; where its bar reaches is BarNear's
        } else {
            ADD_FAILURE() << "no model of a " << kind;
        }
        return false;
    }

    // Where a sweeper's bar lies t s after the level was made: along +X at first, turned by its
    // speed since (yaw grows clockwise seen from above, as headings do).
    vec3 BarEnd(float t) const {
        const float yaw = Radians(plan["degreesPerSecond"].get<float>() * t), r = plan["radius"];
        return V(plan["at"]) + r * vec3(std::cos(yaw), 0, -std::sin(yaw));
    }
    // Whether a sweeper's bar passes within reach of p (xz) at t.
    bool BarNear(float t, vec3 p, float reach) const {
        const vec3 c = V(plan["at"]), end = BarEnd(t);
        const vec2 d = glm::normalize(vec2(end.x - c.x, end.z - c.z)), rel(p.x - c.x, p.z - c.z);
        const float along = std::clamp(glm::dot(rel, d), -plan["radius"].get<float>(), plan["radius"].get<float>());
        return glm::length(rel - d * along) < reach;
    }
    // A sweeper's reach: the bar's half width, the capsule's radius and a margin.
    float BarReach() const { return plan["halfWidth"].get<float>() + 0.45f + 0.25f; }

    // Whether volume i is switched on and reaches the body now.
    bool Reaches(size_t i) const {
        Transform* v = volumes[i];
        if (!v || !v->object().activeInHierarchy()) return false;
        const float floor = plan["at"][1], h = plan["size"][1];
        return v->position().y + h / 2 > floor + kBody[0] && v->position().y - h / 2 < floor + kBody[1];
    }
};

struct Playthrough : test::PhysicsScene {
    AnimationSystem animation{world};
    Content content{ContentRoot()};
    json plan;
    Object* levelObject = nullptr;
    Object* character = nullptr;
    GroundworkInputs* inputs = nullptr;
    ThirdPersonController* controller = nullptr;
    oyunKontrol* logic = nullptr;
    Ref<CameraTarget> cameraTarget;
    std::vector<Shuttle> bots, platforms, winds;
    std::vector<TimedHazard> hazards;
    std::vector<std::pair<const TimedHazard*, Transform*>> barEnds;  // each sweeper and its bar's +X end
    int hazardModelErrors = 0;  // frames in which a volume harmed where its plan says it does not
    ControlSetup* controls = nullptr;  // the switchboard the devices poll
    Button* craneButton = nullptr;
    std::vector<Transform*> deviceParts;  // what each device moves
    std::vector<Transform*> loads;        // the crates and blocks, wherever they are carried
    bool keyE = false, keyEHeld = false;  // the key E as wanted, and as the input state has it
    float worstWindError = 0;
    float time = 0;  // seconds since the level was made
    float worstModelError = 0;

    explicit Playthrough(json levelPlan) : plan(std::move(levelPlan)) {
        RegisterEngineTypes();
        RegisterGameTypes();
        loop.animatorHooks.push_back([this] { animation.Advance(); });
        // A key goes down among the frame's input events, so that the frame sees it go down.
        world.SetService(&input);
        loop.inputHooks.push_back([this] {
            if (keyE != keyEHeld) input.SetKey("E", keyEHeld = keyE);
        });
        Object& camera = world.CreateObject("Main Camera");  // looks along +Z: forward input walks +Z
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>();
        // The level manager's records, as the level scene has them once the level is chosen (the
        // traps take their sound from it as the level is made).
        Object& records = world.CreateObject("GameManager");
        records.SetActive(false);
        GameManager& manager = records.AddComponent<GameManager>();
        GameManager::manager = &manager;
        {
            ContentErrors errors;
            if (auto marker = content.LoadTemplate("templates/effects/kup_marker.json", errors))
                manager.kupParticle = Template(marker);
            EXPECT_TRUE(errors.empty()) << Describe(errors);
        }
        levelObject = Make(plan["template"]);
        if (!levelObject) return;
        if (!plan["finale"].is_null()) {
            // The scene places the finale under the last level.
            ContentErrors errors;
            auto t = content.LoadTemplate(plan["finale"]["template"], errors);
            if (t) world.Instantiate(Template(t), &levelObject->transform());
        }
        manager.activeLevel = levelObject->GetComponent<Level>();
        const json& spawn = plan["spawn"];
        character = Make("templates/characters/knight.json", V(spawn), Euler(0, spawn[3].get<float>(), 0));
        if (!character) return;
        manager.activeChar = character;
        inputs = character->GetComponent<GroundworkInputs>();
        controller = character->GetComponent<ThirdPersonController>();
        logic = character->GetComponent<oyunKontrol>();
        cameraTarget = character->GetComponentInChildren<CameraTarget>();
        int n = 0;
        for (const json& b : plan["bots"]) {
            vec3 c = V(b["center"]);
            float amp = b["amplitude"], period = b["period"], pause = b["pause"];
            Shuttle s{c - vec3(amp, 0, 0), c + vec3(amp, 0, 0), period / 2 - pause, pause};
            s.actual = levelObject->transform().Find("Hazards/BotPatrol" + std::to_string(++n) + "/Bot");
            EXPECT_NE(s.actual, nullptr);
            bots.push_back(s);
        }
        for (const json& t : plan["tornadoes"]) {
            Shuttle s{V(t["from"]), V(t["to"]), t["sweep"], t["pause"]};
            s.lead = s.pause;
            s.actual = levelObject->transform().Find(t["object"].get<std::string>());
            EXPECT_NE(s.actual, nullptr);
            winds.push_back(s);
        }
        for (const json& d : plan["devices"]) {
            deviceParts.push_back(levelObject->transform().Find(d["moves"].get<std::string>()));
            EXPECT_NE(deviceParts.back(), nullptr) << d["moves"];
        }
        for (const json& l : plan["loads"]) {
            loads.push_back(levelObject->transform().Find(l["object"].get<std::string>()));
            EXPECT_NE(loads.back(), nullptr) << l["object"];
        }
        if (!plan["devices"].empty() || !plan["loads"].empty()) {
            // The switchboard with its Use, Crane and Hold buttons, as the controls canvas has them.
            Object& board = world.CreateObject("Controls");
            controls = &board.AddComponent<ControlSetup>();
            controls->InteractionButton = &world.CreateObject("Interaction", &board.transform());
            Object& crane = world.CreateObject("Crane", &board.transform());
            craneButton = &crane.AddComponent<Button>();
            controls->InteractionCraneButton = &crane;
            controls->HoldObjectButton = &world.CreateObject("Hold", &board.transform());
            controls->InteractionButton->SetActive(false);
            crane.SetActive(false);
            controls->HoldObjectButton->SetActive(false);
        }
        for (const json& h : plan["hazards"]) {
            TimedHazard hazard{h};
            for (const json& v : h["volumes"]) {
                hazard.volumes.push_back(test::HazardVolume(world, levelObject->transform(), h, v));
                EXPECT_NE(hazard.volumes.back(), nullptr) << v;
            }
            hazards.push_back(std::move(hazard));
        }
        for (const TimedHazard& h : hazards)
            if (h.plan["kind"] == "sweeper") {
                barEnds.emplace_back(&h, levelObject->transform().Find(h.plan["ends"][1].get<std::string>()));
                EXPECT_NE(barEnds.back().second, nullptr) << h.plan["ends"][1];
            }
        n = 0;
        for (const json& p : plan["platforms"]) {
            Shuttle s{V(p["from"]), V(p["to"]), p["travel"], p["pause"]};
            s.actual = levelObject->transform().Find("Hazards/PlatformPath" + std::to_string(++n) + "/Platform");
            EXPECT_NE(s.actual, nullptr);
            platforms.push_back(s);
        }
    }

    Object* Make(const std::string& path, vec3 at = vec3(0), quat rotation = kIdentity) {
        ContentErrors errors;
        auto t = content.LoadTemplate(path, errors);
        EXPECT_TRUE(errors.empty()) << Describe(errors);
        return t ? world.Instantiate(Template(t), at, rotation) : nullptr;
    }

    vec3 Position() const { return character->transform().position(); }

    void Frame() {
        Steps(1);
        time += kFrame;
        // The plan's timings against where the animators really put things this frame.
        for (const std::vector<Shuttle>* list : {&bots, &platforms})
            for (const Shuttle& s : *list)
                if (s.actual)
                    worstModelError = std::max(worstModelError, glm::distance(s.At(time), s.actual->position()));
        for (const Shuttle& s : winds)
            if (s.actual) worstWindError = std::max(worstWindError, glm::distance(s.At(time), s.actual->position()));
        for (const auto& [h, end] : barEnds)
            worstModelError = std::max(worstModelError, glm::distance(h->BarEnd(time), end->position()));
        for (TimedHazard& h : hazards)
            for (size_t i = 0; i < h.volumes.size(); ++i)
                if (h.Reaches(i)) {
                    ++h.harmfulFrames;
                    hazardModelErrors += !h.Harmful(i, time);
                }
    }

    // Whether walking on now along the route from step `next` meets a bot or a harmful volume:
    // each bot's box (1 m wide, 1.1 m deep) and each volume's grown by the character's radius and a
    // margin, over the next few seconds.
    bool BotInTheWay(size_t next) const {
        const json& route = plan["route"];
        vec3 at = Position();
        float t = 0;
        bool stopped = false;  // the walk has come to its next stop: hazards are waited for there
        for (size_t i = next; i < route.size() && t < 6; ++i) {
            const std::string how = route[i]["how"];
            stopped = stopped || how == "wait" || how == "ride" || how == "use" || how == "carry" || how == "push" ||
                      how == "hop";
            vec3 to = V(route[i]["at"]);
            float length = glm::distance(vec2(at.x, at.z), vec2(to.x, to.z));
            for (float d = 0; d <= length; d += 0.1f) {
                vec3 p = length > 0 ? glm::mix(at, to, d / length) : at;
                float when = t + d / kWalk;
                for (const std::vector<Shuttle>* list : {&bots, &winds})
                    for (const Shuttle& b : *list) {
                        vec3 q = b.At(time + when);
                        if (std::abs(p.x - q.x) < 1.25f && std::abs(p.z - q.z) < 1.3f) return true;
                    }
                for (const TimedHazard& h : hazards)
                    for (size_t k = 0; k < h.volumes.size() && !stopped; ++k) {
                        if (h.plan["kind"] == "sweeper") {
                            if (h.BarNear(time + when, p, h.BarReach())) return true;
                            continue;
                        }
                        const vec3 q = test::HazardVolumeAt(h.plan, k), size = V(h.plan["size"]);
                        if (std::abs(p.x - q.x) < size.x / 2 + 0.75f && std::abs(p.z - q.z) < size.z / 2 + 0.75f &&
                            h.Harmful(k, time + when))
                            return true;
                    }
            }
            t += length / kWalk;
            at = to;
            if (route[i]["how"] == "hop") {
                // Standing in the sweep to jump its bar: only on the way in, and a moment after,
                // must it keep clear.
                const TimedHazard& h = hazards[route[i]["hazard"].get<size_t>()];
                for (float d = 0; d <= 0.3f; d += kFrame)
                    if (h.BarNear(time + t + d, at, h.BarReach())) return true;
                break;
            }
        }
        return false;
    }

    // Walks straight to a point on the ground; false when not there within `seconds`.
    bool WalkTo(vec3 to, float seconds) {
        for (float until = time + seconds; time < until; Frame()) {
            const vec3 here = Position();
            const vec2 toward(to.x - here.x, to.z - here.z);
            if (glm::length(toward) < 0.2f) {
                inputs->MoveInput(vec2(0));
                return true;
            }
            inputs->MoveInput(glm::normalize(toward));
        }
        inputs->MoveInput(vec2(0));
        return false;
    }

    // Taps the Hold button for a load as a carry step does; false when nothing came of it.
    bool Tap(size_t load) {
        Carry c;
        for (int frame = 0; frame < 100; ++frame, Frame())
            if (CarryStep(load, frame, c)) return true;
        return false;
    }

    const Shuttle* PlatformStoppingAt(vec3 p, bool& atFrom) const {
        for (const Shuttle& s : platforms) {
            if (glm::distance(s.a, p) < 1e-3f) return atFrom = true, &s;
            if (glm::distance(s.b, p) < 1e-3f) return atFrom = false, &s;
        }
        return nullptr;
    }

    // On a platform: under its volume, by the "MovingPlatform" tag or by a ParentPlayer volume.
    bool Riding() const {
        Transform* parent = character->transform().parent();
        return parent && (parent->object().tag() == "MovingPlatform" || parent->object().GetComponent<ParentPlayer>());
    }

    // A press of the device's control for a few frames, as a finger or the key E gives it: the
    // button's state goes down when the finger does, on a button that is shown, and up when it
    // leaves.
    int fingerDownAt = -1;
    void Use(const json& device, int frame) {
        const bool down = frame < 6;
        if (frame == 0) fingerDownAt = -1;
        if (device["mode"] == "click") {
            // A finger on the thing itself: the press the event system's ray brings it.
            Transform* thing = levelObject->transform().Find(device["object"].get<std::string>());
            ObjectButton* button = thing ? thing->object().GetComponentInChildren<ObjectButton>() : nullptr;
            if (frame == 0 && button) button->OnPointerDown(PointerEvent{});
        } else if (device["mode"] == "keys") {
            keyE = down;
        } else if (device["mode"] == "crane") {
            if (frame == 5 && craneButton && craneButton->object().activeInHierarchy()) craneButton->Press();
        } else if (controls && fingerDownAt < 0 && down && Shown(controls->InteractionButton)) {
            controls->VirtualInteractionInput(true);
            fingerDownAt = frame;
        } else if (controls && fingerDownAt >= 0 && frame == fingerDownAt + 6) {
            controls->VirtualInteractionInput(false);
        }
    }

    static bool Shown(const Ref<Object>& button) { return button && button->activeInHierarchy(); }

    // Whether a load is in the character's hands.
    bool Held(size_t load) const { return loads[load] && loads[load]->IsChildOf(character->transform()); }

    // A tap of the Hold button: down for one frame once the button shows, then up, as a quick
    // finger gives it (a block put down with the finger still on the button is picked up again).
    // Done when the load has changed hands and come to rest.
    struct Carry {
        bool wasHeld = false, tapped = false;
        int still = 0;
        vec3 last{NAN};
    };
    bool CarryStep(size_t load, int frame, Carry& c) {
        if (!controls || !loads[load]) return false;
        if (frame == 0) c = Carry{Held(load)};
        if (!c.tapped && Shown(controls->HoldObjectButton)) {
            controls->VirtualHoldObjectInput(true);
            c.tapped = true;
        } else if (c.tapped) {
            controls->VirtualHoldObjectInput(false);
        }
        const vec3 now = loads[load]->position();
        c.still = glm::distance(now, c.last) < 1e-4f ? c.still + 1 : 0;
        c.last = now;
        return c.tapped && Held(load) != c.wasHeld && c.still >= 5;
    }

    // Whether a device has got what it moves where it sends it, at rest (a door: fully open).
    bool Arrived(size_t device, vec3& last) const {
        const json& d = plan["devices"][device];
        Transform* part = deviceParts[device];
        if (!part) return false;
        if (d["closed"] == d["open"]) {
            // A door leaf that swings: open once its door has swung fully.
            auto* door = part->parent()->object().GetComponent<OnlyFrontOpenDoor>();
            return door && door->input >= 1;
        }
        const vec3 now = part->position();
        const bool still = glm::distance(now, last) < 1e-5f;
        last = now;
        return still && glm::distance(now, V(d["open"])) < 0.1f;
    }

    // Plays the route; returns the index of the step it got stuck on, or the route's length.
    size_t Play(float limitSeconds) {
        const json& route = plan["route"];
        size_t step = 1;
        bool jumped = false;
        float waited = 0;
        int pressing = 0;
        float hopEnd = 0;
        vec3 last(NAN);
        Carry carry;
        while (step < route.size() && time < limitSeconds) {
            if (cameraTarget && cameraTarget->endAnim) {
                // The finale has taken over: the controls would be gone now, so the walk ends.
                step = route.size();
                break;
            }
            std::string how = route[step]["how"];
            vec3 target = V(route[step]["at"]);
            vec3 here = Position();
            vec2 toward(target.x - here.x, target.z - here.z);
            vec2 move(0);
            bool done = false;
            if (how == "use") {
                Use(plan["devices"][route[step]["device"].get<size_t>()], pressing++);
                done = pressing > 12;  // the finger up again, whenever it went down
            } else if (how == "hop") {
                // Standing, jump so as to be at the top (0.4 s up) as the sweeper's bar passes.
                const TimedHazard& h = hazards[route[step]["hazard"].get<size_t>()];
                if (!jumped) {
                    float first = -1, last = -1;
                    for (float d = 0; d < 4 && last < 0; d += kFrame) {
                        const bool near = h.BarNear(time + d, here, h.BarReach());
                        if (near && first < 0) first = d;
                        if (!near && first >= 0) last = d;
                    }
                    if (last >= 0 && (first + last) / 2 <= 0.4f + kFrame && controller->Grounded) {
                        inputs->JumpInput(true);
                        jumped = true;
                        hopEnd = time + last;
                    }
                } else {
                    done = controller->Grounded && time > hopEnd;
                }
                waited += kFrame;
                if (waited > 25) return step;
            } else if (how == "carry") {
                done = CarryStep(route[step]["load"], pressing++, carry);
                if (pressing > 100) return step;
            } else if (how == "push") {
                // The stick held straight forward, the bar in hand, until the door is open.
                move = vec2(0, 1);
                done = Arrived(route[step]["device"], last);
                waited += kFrame;
                if (waited > 25) return step;
            } else if ((how == "wait" || how == "ride") && route[step].contains("device")) {
                done = Arrived(route[step]["device"], last);
                waited += kFrame;
                if (waited > 25) return step;
            } else if (how == "wait") {
                bool atFrom = true;
                const Shuttle* ride = step + 2 < route.size() && route[step + 2]["how"] == "ride"
                                          ? PlatformStoppingAt(V(route[step + 1]["at"]), atFrom)
                                          : nullptr;
                // Onto a platform just after it stops here; past bots when none will be in the way.
                done = ride ? ride->RestingAt(atFrom, time) >= 0 && ride->RestingAt(atFrom, time) < 0.25f
                            : !BotInTheWay(step + 1);
                waited += kFrame;
                if (waited > 25) return step;
            } else if (how == "ride") {
                bool atFrom = false;
                const Shuttle* ride = PlatformStoppingAt(target, atFrom);
                done = ride && ride->RestingAt(atFrom, time) >= 0;
            } else {
                bool ontoPlatform =
                    step + 1 < route.size() && route[step + 1]["how"] == "ride" && !route[step + 1].contains("device");
                done = ontoPlatform ? Riding() && glm::length(vec2(character->transform().localPosition().x,
                                                                   character->transform().localPosition().z)) < 0.9f
                                    : glm::length(toward) < 0.2f && (how != "jump" || controller->Grounded);
                if (!done) move = glm::normalize(toward);
                if (how == "jump" && !jumped && controller->Grounded && glm::length(toward) <= 2.2f) {
                    inputs->JumpInput(true);
                    jumped = true;
                }
            }
            if (done) {
                ++step;
                jumped = false;
                waited = 0;
                pressing = 0;
                move = vec2(0);
            }
            inputs->MoveInput(move);
            Frame();
        }
        inputs->MoveInput(vec2(0));
        for (int i = 0; i < 25; ++i) Frame();  // the gate's last swing, the goal's effects
        return step;
    }
};

class LevelPlaythrough : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelPlaythrough, TheRouteCollectsEveryKeyOpensTheGateAndFinishesWithAllHearts) {
    Playthrough p(PlanOf(GetParam()));
    ASSERT_TRUE(p.levelObject && p.character && p.logic);
    const json& route = p.plan["route"];
    size_t reached = p.Play(50);
    ASSERT_EQ(reached, route.size()) << "stuck before route step " << reached + 1 << " at (" << p.Position().x << ", "
                                     << p.Position().y << ", " << p.Position().z << ") after " << p.time << " s";
    EXPECT_EQ(p.logic->toplananAnahtar, p.plan["keyCount"].get<int>()) << "every key collected";
    EXPECT_FALSE(p.logic->kapisesi) << "the gate was opened";
    Door* door = p.levelObject->GetComponent<Level>()->door.Get();
    ASSERT_NE(door, nullptr);
    float opened = door->door ? door->door->input : door->doubleDoor->input;
    EXPECT_FLOAT_EQ(opened, 1.0f);
    EXPECT_EQ(p.logic->toplananKalp, 3) << "no bot or hidden floor on the way";
    EXPECT_FALSE(p.logic->gzlzmn);
    if (p.plan["goal"].is_null()) {
        // Placed there, the capsule rests at its skin width above the stand.
        vec3 stand =
            V(p.plan["finale"]["endCharPos"]) + vec3(0, p.character->GetComponent<CharacterCapsule>()->skinWidth, 0);
        EXPECT_LT(glm::distance(p.Position(), stand), 0.05f) << "the finale placed the character";
        EXPECT_TRUE(p.logic->cameraTargetEnd) << "the course-end swing ran";
    } else {
        EXPECT_TRUE(p.logic->hedef) << "the goal was reached";
    }
    EXPECT_LE(p.time, 45.0f) << "a short level";
    EXPECT_GE(p.time, 10.0f);
    for (size_t i = 0; i < p.loads.size(); ++i) {
        // Set on the target spot or into the slot: under it, at rest on it.
        const json& load = p.plan["loads"][i];
        SCOPED_TRACE(load["object"].get<std::string>());
        ASSERT_NE(p.loads[i], nullptr);
        Transform* spot = p.loads[i]->parent();
        ASSERT_NE(spot, nullptr);
        EXPECT_LT(glm::distance(spot->position(), V(load["target"])), 1e-3f) << "set where the plan carries it";
        vec3 rest = V(load["target"]) + vec3(0, load["size"].get<float>() / 2, 0);
        if (load["kind"] == "block") rest.y += 1.5f - load["size"].get<float>() / 2;
        EXPECT_LT(glm::distance(p.loads[i]->position(), rest), 0.1f) << "and at rest there";
    }
    EXPECT_LT(p.worstModelError, 0.05f) << "bots and platforms move as the plan says";
    // A tornado's end test and its pause each hold the wind a frame longer than the plan's
    // seconds, so its sweeps fall a little behind the plan's over a level's play.
    EXPECT_LT(p.worstWindError, 0.25f) << "tornadoes sweep as the plan says";
    EXPECT_EQ(p.hazardModelErrors, 0) << "the timed hazards harm only when the plan says they may";
    for (const TimedHazard& h : p.hazards) EXPECT_GT(h.harmfulFrames, 0) << h.plan["object"] << " ran";
}

// The numbered blocks level's hidden floor lies on the straight way from block 3 to its slot: a
// block carried onto it is let go as the character falls through and loses a heart, and comes to
// rest in the dip under the floor or, thrown on by the walk, on the floor beyond; either way it is
// fetched again, from the dip's rim or the floor beside it.
TEST(LevelPlaythroughHiddenFloor, ABlockLetGoOnTheHiddenFloorIsFetchedAgainFromItsRim) {
    Playthrough p(PlanOf("set1_blocks"));
    ASSERT_TRUE(p.levelObject && p.character && p.logic);
    const json& loads = p.plan["loads"];
    size_t k = 0;
    while (k < loads.size() && loads[k]["number"] != 3) ++k;
    ASSERT_LT(k, loads.size());
    const json& hidden = p.plan["hiddenFloors"][0];
    const float x0 = hidden[0], x1 = hidden[1], z0 = hidden[2], z1 = hidden[3];
    const vec3 at = V(loads[k]["at"]);
    ASSERT_TRUE(p.WalkTo(at - vec3(0, 0, 1.2f), 10));
    ASSERT_TRUE(p.Tap(k) && p.Held(k));
    const int hearts = p.logic->toplananKalp;
    p.inputs->MoveInput(vec2(0, 1));  // straight on toward the slots
    for (float until = p.time + 5; p.time < until && p.logic->toplananKalp == hearts;) p.Frame();
    EXPECT_EQ(p.logic->toplananKalp, hearts - 1) << "the hidden floor cost a heart";
    EXPECT_FALSE(p.Held(k)) << "and the block was let go";
    p.inputs->MoveInput(vec2(0));
    for (int i = 0; i < 100; ++i) p.Frame();
    EXPECT_FALSE(p.logic->gzlzmn) << "the character is back on its feet";
    const vec3 block = p.loads[k]->position();
    SCOPED_TRACE("the block at (" + std::to_string(block.x) + ", " + std::to_string(block.y) + ", " +
                 std::to_string(block.z) + ")");
    ASSERT_TRUE(block.x > x0 && block.x < x1 && block.z > z0 - 1 && block.z < z1 + 1.5f && block.y > -0.5f)
        << "at rest in the middle lane, in the dip or on the floor";
    const bool inDip = block.y < 0;
    const bool beyond = inDip ? z1 - block.z < block.z - z0 : block.z > z1;
    if (beyond) {
        // Round the hidden floor on the right, clear of block 2.
        ASSERT_TRUE(p.WalkTo(vec3(1.75f, 0, 5.5f), 10));
        ASSERT_TRUE(p.WalkTo(vec3(1.75f, 0, std::max(block.z + 1, z1 + 0.5f)), 10));
    }
    const float standZ = beyond ? std::max(block.z + 1, z1 + 0.5f) : std::min(block.z - 1, z0 - 0.5f);
    ASSERT_TRUE(p.WalkTo(vec3(block.x, 0, standZ), 10));
    EXPECT_EQ(p.logic->toplananKalp, hearts - 1) << "fetched from the rim without falling in";
    EXPECT_TRUE(p.Tap(k) && p.Held(k)) << "picked up again from the rim";
}

// A launcher fires a ball every 3 s for as long as its level runs, and balls are never counted:
// the hoop level bounds them by what they burst on ("Wall": the crate in the lane, the hoop's wall,
// its door once open, the backstop behind it, the course's walls, the floor under the course).
// Left running for ten minutes, with the crate in the lane or carried out of it, the level holds
// no more than a couple of balls at any time and no more objects at the end than after a minute.
TEST(LevelPlaythroughBalls, TheHoopLevelHoldsAFewBallsAtATimeHoweverLongItRuns) {
    struct Case {
        const char* lane;
        bool crateInTheLane;
    } cases[] = {{"blocked by the crate", true}, {"cleared", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("the lane ") + c.lane);
        Playthrough p(PlanOf("set1_hoop"));
        ASSERT_TRUE(p.levelObject && p.character);
        // The effects that balls leave remove themselves once played, as in the game.
        p.loop.renderHooks.push_back([&p] { StepParticleSystems(p.world); });
        ASSERT_EQ(p.loads.size(), 1u);
        if (!c.crateInTheLane) p.loads[0]->object().SetActive(false);
        int fired = 0, most = 0, last = 0;
        size_t objectsAfterAMinute = 0;
        constexpr int kFrames = int(600 / kFrame);
        for (int frame = 1; frame <= kFrames; ++frame) {
            p.Frame();
            std::vector<Ball*> balls;
            p.world.FindAll(balls);
            const int now = int(balls.size());
            fired += std::max(0, now - last);
            most = std::max(most, now);
            last = now;
            if (frame == int(60 / kFrame)) objectsAfterAMinute = p.world.objectCount();
        }
        EXPECT_GE(fired, 190) << "a ball every 3 s";
        EXPECT_LE(most, 2) << "each ball bursts within a few seconds";
        EXPECT_LE(p.world.objectCount(), objectsAfterAMinute) << "nothing piles up";
        const vec3 door = p.deviceParts[0]->position(), open = V(p.plan["devices"][0]["open"]);
        EXPECT_EQ(glm::distance(door, open) < 0.05f, !c.crateInTheLane) << "a ball through the hoop opens the door";
        EXPECT_EQ(p.logic->toplananKalp, 3) << "the character at the start is out of the balls' way";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlaythrough, ::testing::ValuesIn(LevelKeys()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kw
