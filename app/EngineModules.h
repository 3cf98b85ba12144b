#pragma once
// The engine modules of one run, made once at start-up in dependency order and wired into the frame
// loop: input smoothing, pointer events and then keyboard and gamepad navigation after the frame's
// input events (so a source of events, such as a timeline, is hooked in before these are made),
// physics at the fixed step, animators after Update, the main camera's rig after LateUpdate (so it
// follows targets turned in any LateUpdate of the same frame), then particle systems (on the scaled
// clock, headless too), then audio. They end in the reverse order, before the world they serve.
#include <memory>

#include "engine/animation/AnimationSystem.h"
#include "engine/app/EngineTypes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/ContentError.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Navigation.h"
#include "platform/CameraBrain.h"

namespace kw {

class AudioMixer;
class Content;
class FrameLoop;
class World;

// The mixer of every run, content/audio/main.mixer.json: nullptr when the content has none, or
// after adding an error naming the file when it cannot be loaded.
std::shared_ptr<const AudioMixer> LoadMainMixer(const Content& content, ContentErrors& errors);

class EngineModules {
public:
    // headless: silent audio. The mixer comes from content/audio/main.mixer.json when it exists.
    // source: platform events (null when a timeline or nothing feeds the input state).
    EngineModules(World& world, FrameLoop& loop, Content& content, bool headless, InputSource* source = nullptr);
    ~EngineModules();

    PhysicsWorld& physics() { return physics_; }
    AnimationSystem& animation() { return animation_; }
    AudioSystem& audio() { return audio_; }
    InputSystem& input() { return input_; }
    EventSystem& events() { return events_; }
    Navigation& navigation() { return navigation_; }
    CameraRigDriver& cameraRig() { return cameraRig_; }

private:
    InputSystem input_;
    PhysicsWorld physics_;
    EventSystem events_;
    Navigation navigation_;
    AnimationSystem animation_;
    AudioSystem audio_;
    CameraRigDriver cameraRig_;
};

}  // namespace kw
