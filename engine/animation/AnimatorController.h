#pragma once
// Animator controllers: the parameters, layers, states, transitions and clips that an Animator
// plays, loaded from JSON files under content/animators/.
//
// Controller file:
//
//   {
//     "format": "keyway-animator/1",
//     "parameters": [
//       {"name": "Speed", "type": "float", "default": 0},
//       {"name": "Mode", "type": "int", "default": 0},
//       {"name": "play", "type": "bool", "default": false},
//       {"name": "Jump", "type": "trigger"}
//     ],
//     "clips": {
//       "Idle": {"loop": true, "curves": [ ... ]},      a clip written in place (AnimationClip.h)
//       "Open": "clips/lever_open.json"                 or a "keyway-clip/1" file of its own
//     },
//     "layers": [
//       {"name": "Base", "weight": 1, "defaultState": "Idle", "mask": ["Arm"],
//        "states": [STATE, ...], "anyState": [TRANSITION, ...]}
//     ]
//   }
//
//   STATE:      {"name": "Walk", "motion": MOTION, "speed": 1, "speedParameter": "MotionSpeed",
//                "behaviours": [{"type": "SetFalseAnimParameters", ...settings}],
//                "transitions": [TRANSITION, ...]}
//   MOTION:     "Walk"                                       one clip, by its name under "clips"
//               {"type": "blend1d", "parameter": "Speed",
//                "children": [{"clip": "Idle", "threshold": 0}, {"clip": "Run", "threshold": 1}]}
//               {"type": "blend2d", "parameters": ["BlendHorizontal", "BlendVertical"],
//                "children": [{"clip": "Left", "position": [-1, 0]}, {"clip": "Ahead", "position": [0, 1]}]}
//   TRANSITION: {"to": "Open", "conditions": [CONDITION, ...], "exitTime": 0.9, "duration": 0.25,
//                "offset": 0, "toSelf": false}
//   CONDITION:  {"parameter": "play", "mode": "If"}  or  {"parameter": "Speed", "mode": "Greater", "value": 0.1}
//
// Only "format" and at least one state are required. A controller of one layer may write
// "states", "anyState" and "defaultState" at the top instead of "layers"; that layer is "Base" with
// weight 1. Unknown keys, wrong value types and names that lead nowhere are load errors naming
// the file and the key ("animators/x.json: key 'states[2].transitions[0].to': no state 'Jmp'").
//
// - Parameters: "type" is float, int, bool or trigger; "default" (not for triggers) is their value
//   when an animator starts. Names are unique. A trigger is a bool that the transition using it
//   clears when it fires.
// - Clips: a clip's name is its key under "clips"; override controllers replace clips by that name.
//   Paths inside animator files are relative to the file's own folder ("clips/x.json" next to
//   "animators/lever.json" is "animators/clips/x.json") and may not leave it.
// - Layers: evaluated in order; each one's pose replaces the layers below it (the first one: the
//   rest pose) by its weight (0..1), and only on the properties its playing motions animate. "mask"
//   (optional) limits a layer to the transforms at those paths of the animated object ("" is the
//   object itself). "defaultState" defaults to the first state. A layer of weight 0 still runs its
//   states and transitions.
// - States: names are unique within their layer. "speed" (default 1) scales how fast the motion
//   plays; "speedParameter" names a float parameter that scales it further. A state without a
//   motion animates nothing and lasts 1 s; so does one whose motion lasts 0 s.
// - Blends: "blend1d" weighs the two children whose thresholds surround the float parameter (the
//   nearest end child outside them); "blend2d" places its children at points of the plane of two
//   float parameters and weighs them by gradient bands, so each child has full weight at its own
//   point and the weights fall off linearly toward its neighbours. Children share the state's
//   normalised time; the state's length is their lengths averaged by weight. Thresholds and points
//   must differ.
// - Transitions: a layer's "anyState" transitions are tried first, then the current state's, in file
//   order; the first whose conditions all hold (and whose exit time has come) fires. An any-state
//   transition into the state that is already playing fires only with "toSelf": true. Condition modes:
//   If and IfNot for bools and triggers; Greater and Less for floats and ints; Equals and NotEqual for
//   ints; "value" is the number compared with (an integer for ints). A transition without conditions
//   needs an exit time.
// - Exit time: in normalised time of the source state, which counts passes (1.5 is halfway through
//   the second; it goes on counting past 1 when the motion does not loop). With a looping motion (a
//   blend loops when its first child's clip does) and an exit time below 1, the transition may fire
//   each time the state passes that point of a pass; otherwise from the moment the state's
//   normalised time reaches it.
// - Duration: seconds of cross-fade (default 0: at once); both states play meanwhile and their poses
//   are blended, and no other transition of the layer starts until it ends. "offset" is the
//   normalised time at which the destination starts.
// - State behaviours: see StateBehaviour.h; unknown types and settings are load errors.
//
// Override controller file: the base controller's states and parameters with some of its clips
// replaced, by the base clip's name.
//
//   {"format": "keyway-animator-override/1", "controller": "plush.json",
//    "clips": {"Walk": "clips/plush_walk_red.json", "Idle": { ...a clip written in place... }}}
//
// Either kind of file can be an Animator's controller.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Value.h"

namespace kw {

class StateBehaviour;
struct StateBehaviourType;

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };
enum class MotionKind : uint8_t { None, Clip, Blend1D, Blend2D };

const char* ParameterTypeName(AnimatorParameterType type);
// "a float", "an int", "a bool", "a trigger".
std::string ParameterTypeWithArticle(AnimatorParameterType type);

// The stable 32-bit hash of a parameter, state or layer name (FNV-1a over its UTF-8 bytes), the
// same in every run and on every platform. Animator::StringToHash returns it.
int HashAnimatorName(std::string_view name);

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    int parameter = 0;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
    int intThreshold = 0;
};

struct AnimatorTransition {
    int to = 0;  // state index within the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;
    float duration = 0;                // seconds
    float offset = 0;                  // normalised start time of the destination
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct BlendChild {
    int clip = 0;  // clip slot
    float threshold = 0;
    vec2 position{0};
};

struct AnimatorMotion {
    MotionKind kind = MotionKind::None;
    int clip = -1;                         // clip slot, for MotionKind::Clip
    int parameterX = -1, parameterY = -1;  // float parameters of a blend
    std::vector<BlendChild> children;      // a 1D blend's in increasing threshold
};

struct StateBehaviourEntry {
    const StateBehaviourType* type = nullptr;
    std::shared_ptr<const Json> settings;  // the entry as written, to configure each animator's instance

    // A new instance with the entry's settings; nullptr with the reason in error.
    std::unique_ptr<StateBehaviour> Create(std::string& error) const;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    AnimatorMotion motion;
    float speed = 1;
    int speedParameter = -1;
    std::vector<StateBehaviourEntry> behaviours;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;
    bool hasMask = false;
    std::vector<std::string> mask;  // paths of the animated object the layer may move

    int FindState(std::string_view name) const;
    int FindState(int nameHash) const;
};

// The immutable part of a controller: shared by a controller and its override controllers.
struct ControllerDefinition {
    std::string file;  // display name for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<std::string> clipNames;                       // clip slots
    std::vector<std::shared_ptr<const AnimationClip>> clips;  // the clips as the file gives them

    int FindParameter(int nameHash) const;
    int FindClip(std::string_view name) const;
};

class AnimatorController {
public:
    static constexpr const char* kAssetName = "animator controller";

    // A controller or override controller file. nullptr with the reason in error: every problem
    // found, one per line, each naming the file and the key.
    static std::shared_ptr<const AnimatorController> LoadAsset(const std::string& file, std::string& error);

    explicit AnimatorController(std::shared_ptr<const ControllerDefinition> definition);
    virtual ~AnimatorController() = default;

    const ControllerDefinition& definition() const { return *definition_; }
    const std::shared_ptr<const ControllerDefinition>& sharedDefinition() const { return definition_; }
    const std::string& file() const { return definition_->file; }

    // The clip that plays in a slot (the base clip, or its replacement in an override controller).
    int clipCount() const { return int(clips_.size()); }
    const AnimationClip* clip(int slot) const { return clips_[size_t(slot)].get(); }
    const std::shared_ptr<const AnimationClip>& sharedClip(int slot) const { return clips_[size_t(slot)]; }
    // Grows whenever a clip of the controller is replaced, so animators can bind again.
    uint32_t clipsVersion() const { return clipsVersion_; }

protected:
    std::shared_ptr<const ControllerDefinition> definition_;
    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    uint32_t clipsVersion_ = 0;
};

// A base clip and the clip that replaces it (nullptr: not replaced).
struct AnimationClipOverride {
    std::shared_ptr<const AnimationClip> baseClip;
    std::shared_ptr<const AnimationClip> overrideClip;
};

// The states and parameters of a base controller with clips swapped by base clip name. Made from
// an override controller file, or in code over any controller:
//
//   auto own = std::make_shared<AnimatorOverrideController>(animator->controller.shared());
//   own->SetOverride("Walk", walkClip);
//   animator->SetController(own);
//
// An animator playing it picks up later replacements at its next step, keeping its states.
class AnimatorOverrideController final : public AnimatorController {
public:
    // Over the given controller; over an override controller, the same base with a copy of its
    // replacements.
    explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> controller);

    // Never itself an override controller.
    const std::shared_ptr<const AnimatorController>& baseController() const { return base_; }

    // One pair per clip of the base controller, in its order.
    int overridesCount() const { return clipCount(); }
    void GetOverrides(std::vector<AnimationClipOverride>& out) const;
    // Pairs are matched by their base clip's name; pairs naming no clip of the base are ignored.
    void ApplyOverrides(const std::vector<AnimationClipOverride>& overrides);

    // The replacement of the named base clip; nullptr when it is not replaced or there is no such clip.
    std::shared_ptr<const AnimationClip> GetOverride(std::string_view baseClipName) const;
    // Replaces the named base clip (nullptr puts the base clip back); false when the base has no
    // clip of that name.
    bool SetOverride(std::string_view baseClipName, std::shared_ptr<const AnimationClip> clip);

private:
    std::shared_ptr<const AnimatorController> base_;
};

}  // namespace kw
