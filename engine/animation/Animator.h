#pragma once
// The Animator component: plays an animator controller on its object and the object's descendants.
//
// Each step (AnimationSystem::Advance, step 4 of the frame) it announces pending state entries to
// their state behaviours, moves every layer's states on by the frame's scaled time, fires the first
// transition whose conditions hold, and writes the blended pose to the local positions, rotations
// and scales of the transforms its clips name. It binds those transforms the first time it is used
// and keeps them; a descendant added, renamed or moved elsewhere later is not looked up again, and
// one destroyed is skipped. A transform's local values when it was bound are its rest pose: what a
// blend falls back to for the parts one motion animates and another does not.
//
// Parameters go by name or by id (StringToHash(name)). Asking for a parameter, state or layer the
// controller does not have does nothing and logs one warning per animator and name; so does using
// a parameter as the wrong kind.
//
// applyRootMotion: with it off, position curves on the animator's own object ("" paths) are not
// applied, so code can move the object; rotation and scale curves on it still are, and so are all
// curves on descendants.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Reflect.h"

namespace kw {

class AnimationSystem;

// A state as it plays on one layer.
struct AnimatorStateInfo {
    std::string_view name;     // valid while the controller that has the state lives
    int nameHash = 0;          // Animator::StringToHash(name); 0 when there is no state
    float normalizedTime = 0;  // passes played: the whole part counts passes, 1 is the end of the first
    float length = 0;          // seconds of one pass at speed 1
    float speed = 1;           // the state's speed, times its speed parameter
    bool loop = false;

    bool IsName(std::string_view stateName) const { return nameHash != 0 && HashAnimatorName(stateName) == nameHash; }
};

class Animator : public Behaviour {
public:
    KW_COMPONENT(Animator, Behaviour)
    static void Reflect(TypeBuilder<Animator>& t);

    Asset<AnimatorController> controller;
    bool applyRootMotion = true;
    float speed = 1;  // scales every layer's playback and cross-fades

    Animator();
    ~Animator() override;

    static int StringToHash(std::string_view name) { return HashAnimatorName(name); }

    // Plays another controller (an override controller made in code, say). With the same states and
    // parameters as the current one, states, times and parameter values carry over; otherwise the
    // animator starts afresh in the default states.
    void SetController(std::shared_ptr<const AnimatorController> c);

    // ---- parameters
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    void SetInteger(std::string_view name, int value);
    void SetInteger(int id, int value);
    int GetInteger(std::string_view name) const;
    int GetInteger(int id) const;
    void SetBool(std::string_view name, bool value);
    void SetBool(int id, bool value);
    bool GetBool(std::string_view name) const;
    bool GetBool(int id) const;
    // A trigger stays set until a transition that tests it fires, or until reset.
    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    bool HasParameter(std::string_view name) const;
    bool HasParameter(int id) const;

    // ---- states and layers
    // Jumps to the state now, at normalizedTime, ending any transition of its layer; its state
    // behaviours hear of the entry at the animator's next step. layer -1: the first layer that has a
    // state of that name.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);
    int layerCount() const;
    int GetLayerIndex(std::string_view layerName) const;  // -1 when absent
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);  // kept within 0..1
    // The state playing on the layer; during a transition, the one it leaves.
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    // The state a transition of the layer leads into; empty (nameHash 0) when none runs.
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // One step of deltaTime scaled seconds (times speed): state entries, transitions, pose.
    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;
    struct Runtime;

    // The runtime for the current controller, rebuilt when the controller or its clips changed.
    Runtime& Ready() const;
    // The parameter's index, or -1 after warning (once) that it is missing or of another kind.
    int Parameter(int id, std::string_view name, AnimatorParameterType want) const;
    bool LayerOk(int layer) const;
    // True the first time it is asked about a key (kept by the world); messages are only built then.
    bool FirstWarning(uint64_t key) const;
    void Warn(const std::string& message) const;
    void PlayByHash(int stateHash, int layer, float normalizedTime, std::string_view name);
    // Registered operations, by name with one string argument.
    void SetTriggerNamed(std::string name) { SetTrigger(name); }
    void ResetTriggerNamed(std::string name) { ResetTrigger(name); }
    void PlayNamed(std::string name) { Play(name); }

    std::unique_ptr<Runtime> rt_;
    AnimationSystem* system_ = nullptr;
    int systemIndex_ = -1;
};

}  // namespace kw
