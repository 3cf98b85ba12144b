#pragma once
// Shared pieces of the in-level menu and main menu tests: a build of four marker scenes (so a test
// sees which scene was loaded, and whether it was loaded again), the game's mixer, an advert
// provider whose readiness a test sets and whose load requests it counts, and an animator that
// shows the trigger last set as its current state.
#include <memory>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeBuilder.h"
#include "platform/Adverts.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {

// One per marker scene; counts every copy that woke, across scene loads.
class SceneMarker : public Behaviour {
public:
    KW_COMPONENT(FlowSceneMarker, Behaviour)
    static inline int awakenings = 0;
    int index = -1;
    void Awake() override { ++awakenings; }
    static void Reflect(TypeBuilder<SceneMarker>& t) { t.Field("index", &SceneMarker::index); }
};

// Adverts whose readiness the test decides; a shown advert ends on the next frame with `outcome`.
class TestAdverts final : public AdvertProvider {
public:
    struct State {
        bool interstitialReady = false;
        bool rewardedReady = false;
        AdvertOutcome outcome = AdvertOutcome::Completed;
        int interstitialLoads = 0, rewardedLoads = 0;
        int interstitialShows = 0, rewardedShows = 0;
    };
    explicit TestAdverts(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::string_view network() const override { return "test"; }
    void Load(AdvertKind kind) override {
        ++(kind == AdvertKind::Rewarded ? state_->rewardedLoads : state_->interstitialLoads);
    }
    bool IsReady(AdvertKind kind) const override {
        return kind == AdvertKind::Rewarded ? state_->rewardedReady : state_->interstitialReady;
    }
    bool Show(AdvertKind kind, Ended ended) override {
        if (!IsReady(kind)) return false;
        ++(kind == AdvertKind::Rewarded ? state_->rewardedShows : state_->interstitialShows);
        pending_ = std::move(ended);
        return true;
    }
    void Tick(const Time&) override {
        if (!pending_) return;
        Ended ended = std::move(pending_);
        pending_ = nullptr;
        ended(state_->outcome);
    }

private:
    std::shared_ptr<State> state_;
    Ended pending_;
};

// A flow world with the four scenes of the game's build (each only a marker), the game's mixer file,
// test adverts and an animation system.
class MenusWorld : public FlowWorld {
protected:
    MenusWorld() {
        Registry::Get().Of<SceneMarker>();
        SceneMarker::awakenings = 0;
        files.Write("builds/main.json",
                    R"({"scenes": ["scenes/s0.json", "scenes/s1.json", "scenes/s2.json", "scenes/s3.json"]})");
        for (int i = 0; i < 4; ++i)
            files.Write(
                "scenes/s" + std::to_string(i) + ".json",
                R"({"format": "keyway-scene/1", "objects": [{"name": "Marker", "components": [{"type": "FlowSceneMarker", "index": )" +
                    std::to_string(i) + "}]}]}");
        files.Write("audio/main.mixer.json", kMixer);
        ContentErrors errors;
        EXPECT_TRUE(scenes.UseBuild("main", errors));
        loop.animatorHooks.push_back([this] { animation.Advance(); });
    }

    // Starts in the marker scene of this build index; objects made afterwards belong to it.
    void EnterScene(int index) {
        EXPECT_TRUE(scenes.LoadScene(index));
        EXPECT_EQ(scenes.activeBuildIndex(), index);
    }
    // The marker of the loaded scene, or nullptr.
    SceneMarker* Marker() const { return world.FindFirst<SceneMarker>(); }

    Asset<AudioMixerGroup> SfxGroup() {
        std::string error;
        std::string path = (files.root() / "audio/main.mixer.json").string() + "#SFX";
        auto group = AudioMixerGroup::LoadAsset(path, error);
        EXPECT_TRUE(group) << error;
        return Asset<AudioMixerGroup>(group, "audio/main.mixer.json#SFX");
    }
    Asset<AudioMixer> Mixer() {
        std::string error;
        auto mixer = AudioMixer::LoadAsset((files.root() / "audio/main.mixer.json").string(), error);
        EXPECT_TRUE(mixer) << error;
        return Asset<AudioMixer>(mixer, "audio/main.mixer.json");
    }
    float MixerLevel(const char* parameter) { return Mixer()->GetFloat(parameter); }

    // An audio source with a second of silence to play.
    AudioSource& Sound(const char* name, Transform* parent) {
        static const std::vector<float> silence(8000, 0.0f);
        AudioSource& s = world.CreateObject(name, parent).AddComponent<AudioSource>();
        s.clip = Asset<AudioClip>(AudioClip::Create(name, silence, 1, 8000), "silence");
        return s;
    }

    // An animator whose controller enters the state named like each trigger it is given, at once,
    // also from that same state.
    Animator& TriggerAnimator(Object& o) {
        auto file = files.Write("animators/menu.json", R"({"format": "keyway-animator/1",
            "parameters": [{"name": "Selected", "type": "trigger"}, {"name": "HappyIdle", "type": "trigger"},
                           {"name": "Thinking", "type": "trigger"}],
            "states": [{"name": "Idle"}, {"name": "Selected"}, {"name": "HappyIdle"}, {"name": "Thinking"}],
            "anyState": [{"to": "Selected", "conditions": [{"parameter": "Selected", "mode": "If"}], "duration": 0, "toSelf": true},
                         {"to": "HappyIdle", "conditions": [{"parameter": "HappyIdle", "mode": "If"}], "duration": 0, "toSelf": true},
                         {"to": "Thinking", "conditions": [{"parameter": "Thinking", "mode": "If"}], "duration": 0, "toSelf": true}]})");
        std::string error;
        auto controller = AnimatorController::LoadAsset(file.string(), error);
        EXPECT_TRUE(controller) << error;
        Animator& a = o.AddComponent<Animator>();
        a.SetController(controller);
        return a;
    }

    std::shared_ptr<TestAdverts::State> ads = std::make_shared<TestAdverts::State>();
    Adverts adverts{world, std::make_unique<TestAdverts>(ads)};
    AnimationSystem animation{world};

private:
    static constexpr const char* kMixer = R"({"format": "keyway-mixer/1",
        "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}, {"name": "SFXUI", "parent": "Master"},
                   {"name": "Music", "parent": "Master"}],
        "parameters": [{"name": "SFXVolume", "group": "SFX"}, {"name": "SFXUIVolume", "group": "SFXUI"},
                       {"name": "MusicVolume", "group": "Music"}]})";
};

}  // namespace kw::flowtest
