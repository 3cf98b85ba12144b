/*
 * Plays an animator controller on an object and its descendants. Ready binds the current
 * controller to the Runtime, and the parameter, state and layer calls go through it before
 * touching that data. Advance then steps every layer's state machine with StepLayer, which may
 * Fire a transition and Enter a state, and afterwards EvaluatePose samples the clips, mixes them
 * layer by layer into channels and writes the transforms. State behaviours run in the middle of a
 * step, so they may change parameters, play states, swap the controller or even end the animator;
 * much of the ordering here exists for that.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

namespace {

// One slot per parameter of the definition, at the same index. The parameter's declared type
// decides which member is used.
struct ParameterValue {
    float f = 0;
    int i = 0;
    bool b = false;  // bools and triggers
};

// The playing position of one layer. state and next are indices into the layer's states, with next
// at -1 while no transition runs; during a transition both states keep their own time.
struct LayerPlay {
    int state = 0;
    // 1 is one full pass and the count goes on from there, so 2.25 is a quarter into the third
    // pass. prevTime lets Holds see which exit points the last step crossed.
    float time = 0, prevTime = 0;  // normalised
    float length = 1;              // seconds of one pass of the state, as last measured
    int next = -1;                 // destination of the running transition
    float nextTime = 0, nextLength = 1;
    float fade = 0, fadeDuration = 0;  // seconds
    float weight = 1;
    bool enterPending = false;  // the current state's entry is still to be announced
};

// One animated property of one transform.
struct Channel {
    Ref<Transform> target;
    CurveProperty property = CurveProperty::Position;
    // Such a channel is evaluated like the others but written only when applyRootMotion is set.
    bool rootPosition = false;
    vec4 rest{0};  // the transform's value when bound
    vec4 acc{0};   // the current layer's weighted sum
    float accWeight = 0;
    vec4 value{0};  // the frame's result so far
    // Stamps compared with the Runtime's counters: a differing stamp means acc or value is left
    // from an earlier pass and must be reset first. This saves clearing every channel for every
    // layer.
    uint32_t layerPass = 0, framePass = 0;
};

// One clip's share in the layer being evaluated; the list is rebuilt for each layer.
struct Contribution {
    const AnimationClip* clip;
    uint32_t firstCurve;  // into curveChannel
    float time;           // clip seconds
    float weight;
};

// Kinds of warning, kept apart so that a parameter and a state of one name each warn once.
enum WarnKind : uint64_t { kWarnParameter = 1, kWarnState = 2, kWarnLayer = 3, kWarnPath = 4, kWarnNoController = 5 };

// The kind fills the upper 32 bits and the key the lower. The cast to uint32_t keeps a negative
// hash from spreading its sign into the kind: kWarnState with -1 gives 0x2FFFFFFFF.
uint64_t WarnKey(WarnKind kind, int key) { return (uint64_t(kind) << 32) | uint32_t(key); }

// Uses the same layout as the curve values, so that rest values and samples can be mixed directly.
vec4 ValueOf(const Transform& t, CurveProperty p) {
    switch (p) {
        case CurveProperty::Position: return vec4(t.localPosition(), 0);
        case CurveProperty::Rotation: return QuatToVec4(t.localRotation());
        case CurveProperty::Scale: return vec4(t.localScale(), 0);
    }
    return vec4(0);
}

}  // namespace

// What an animator holds while bound to a controller. Ready fills it, BindPose adds the channels,
// and the motion functions index clips and params without checks, so they may run only after Ready
// has succeeded.
struct Animator::Runtime {
    // Shares ownership so that the controller stays alive while def and clips hold raw pointers
    // obtained from it.
    std::shared_ptr<const AnimatorController> bound;
    const ControllerDefinition* def = nullptr;
    uint32_t clipsVersion = 0;
    bool posesBound = false;
    // Set during a step; Ready then returns the present binding even if the controller has
    // changed, so the arrays in use are not rebuilt.
    bool advancing = false;

    std::vector<ParameterValue> params;
    std::vector<LayerPlay> layers;
    // With layers of 3 and 2 states this is {0, 3}, and state 1 of layer 1 has its range at
    // behaviourRange[4].
    std::vector<uint32_t> stateBase;                            // per layer: index of its first state in behaviourRange
    std::vector<std::pair<uint32_t, uint32_t>> behaviourRange;  // per state: [first, end) in behaviours
    std::vector<std::unique_ptr<StateBehaviour>> behaviours;

    std::vector<const AnimationClip*> clips;  // per slot
    // If slot 0 has 2 curves and slot 1 has 3, the starts are 0 and 2, and the last curve of slot
    // 1 is at curveChannel[4].
    std::vector<uint32_t> clipCurveStart;     // per slot, into curveChannel
    std::vector<int32_t> curveChannel;        // per curve of each slot's clip: channel or -1
    std::vector<Channel> channels;
    std::vector<uint8_t> layerAllows;  // layer * channels + channel, for masked layers
    std::vector<Contribution> contributions;
    // Scratch space that each Weigh call overwrites, so the result must be used before the next
    // motion is weighed.
    std::vector<float> weights;
    // Channel indices: touched for the layer in hand, written for the whole frame.
    std::vector<int> touched, written;
    uint32_t layerPass = 0, framePass = 0;

    const AnimatorState& State(int layer, int state) const { return def->layers[size_t(layer)].states[size_t(state)]; }

    // A parameter index below 0 means no multiplier. Speed 2 with a parameter at 0.5 plays at 1.
    float StateSpeed(const AnimatorState& s) const {
        return s.speed * (s.speedParameter >= 0 ? params[size_t(s.speedParameter)].f : 1.0f);
    }

    // A blend goes by its first child's clip, so it needs at least one child and its children are
    // expected to agree.
    bool Loops(const AnimatorMotion& m) const {
        switch (m.kind) {
            case MotionKind::Clip: return clips[size_t(m.clip)]->loop;
            case MotionKind::Blend1D:
            case MotionKind::Blend2D: return clips[size_t(m.children[0].clip)]->loop;
            case MotionKind::None: return false;
        }
        return false;
    }

    // The weights of a blend's children for the current parameters, into weights.
    void Weigh(const AnimatorMotion& m) {
        // Ready sizes weights for the largest child count in the controller, so n entries always
        // fit.
        const size_t n = m.children.size();
        float* w = weights.data();
        for (size_t i = 0; i < n; ++i) w[i] = 0;
        if (n == 1) {
            w[0] = 1;
            return;
        }
        if (m.kind == MotionKind::Blend1D) {
            float p = params[size_t(m.parameterX)].f;
            if (p <= m.children[0].threshold) {
                w[0] = 1;
            } else if (p >= m.children[n - 1].threshold) {
                w[n - 1] = 1;
            } else {
                size_t i = 0;
                while (i + 2 < n && p >= m.children[i + 1].threshold) ++i;
                // Here a <= p < b, so the divisor is positive even where neighbouring thresholds
                // are equal. With thresholds 0, 1, 3 and p = 2, i is 1, f is 0.5 and the weights
                // are 0, 0.5, 0.5.
                float a = m.children[i].threshold, b = m.children[i + 1].threshold;
                float f = (p - a) / (b - a);
                w[i] = 1 - f;
                w[i + 1] = f;
            }
            return;
        }
        // Gradient bands: each child's weight is the least, over the other children, of how far
        // the point still is from the other child along the line between them.
        vec2 p(params[size_t(m.parameterX)].f, params[size_t(m.parameterY)].f);
        float total = 0;
        for (size_t i = 0; i < n; ++i) {
            vec2 pi = m.children[i].position;
            float h = 1;
            for (size_t j = 0; j < n && h > 0; ++j) {
                if (j == i) continue;
                vec2 d = m.children[j].position - pi;
                // Children need distinct positions, or d would be zero. For children at (0, 0) and
                // (1, 0) and a point at (0.25, 0), the first gets 1 - 0.25 = 0.75 and the second 1
                // - 0.75 = 0.25.
                h = std::min(h, 1 - glm::dot(p - pi, d) / glm::dot(d, d));
            }
            w[i] = std::max(0.0f, h);
            total += w[i];
        }
        // The raw weights need not add up to 1, so they are scaled to do so. If every one came out
        // as 0, the nearest child plays alone, the earlier one on a tie.
        if (total > 0) {
            for (size_t i = 0; i < n; ++i) w[i] /= total;
        } else {
            size_t nearest = 0;
            for (size_t i = 1; i < n; ++i)
                if (glm::distance(p, m.children[i].position) < glm::distance(p, m.children[nearest].position))
                    nearest = i;
            w[nearest] = 1;
        }
    }

    // Seconds of one pass of the motion at speed 1; motions of no length count as 1 s.
    float Length(const AnimatorMotion& m) {
        float len = 0;
        switch (m.kind) {
            case MotionKind::None: break;
            case MotionKind::Clip: len = clips[size_t(m.clip)]->length; break;
            case MotionKind::Blend1D:
            case MotionKind::Blend2D:
                Weigh(m);
                // The average by weight: clips of 1 s and 2 s weighted 0.25 and 0.75 give 1.75 s.
                for (size_t i = 0; i < m.children.size(); ++i)
                    len += weights[i] * clips[size_t(m.children[i].clip)]->length;
                break;
        }
        // StepLayer divides by this length, so it must not be zero.
        return len > 1e-6f ? len : 1.0f;
    }

    // Queues the motion's clips as contributions. Each child of a blend turns the shared
    // normalised time into seconds of its own clip, which keeps them in phase: at 0.5 a 1 s clip
    // is read at 0.5 s and a 2 s clip at 1 s.
    void AddMotion(const AnimatorMotion& m, float normalizedTime, float weight) {
        if (weight <= 0) return;
        auto add = [&](int slot, float w) {
            const AnimationClip* c = clips[size_t(slot)];
            // A clip without curves adds nothing to the layer's total weight either, so the
            // remaining contributions are normalised among themselves.
            if (w <= 0 || c->curves.empty()) return;
            contributions.push_back({c, clipCurveStart[size_t(slot)], c->ClipTime(normalizedTime * c->length), w});
        };
        switch (m.kind) {
            case MotionKind::None: break;
            case MotionKind::Clip: add(m.clip, weight); break;
            case MotionKind::Blend1D:
            case MotionKind::Blend2D:
                Weigh(m);
                for (size_t i = 0; i < m.children.size(); ++i) add(m.children[i].clip, weight * weights[i]);
                break;
        }
    }

    // All conditions must hold together with the exit time, if there is one. A transition with
    // neither holds at once. It only tests; triggers are consumed in Fire.
    bool Holds(const AnimatorTransition& t, const LayerPlay& L, const AnimatorState& from) const {
        if (t.hasExitTime) {
            if (Loops(from.motion) && t.exitTime < 1) {
                // Once per pass, when the time crosses the exit point of that pass.
                float k = std::floor(L.time - t.exitTime);
                // k is the latest pass whose exit point has been reached, negative before the
                // first. With exitTime 0.75 and a step from 1.7 to 1.8, k is 1 and 1.75 lies
                // inside the step, so it holds; on the next step prevTime is 1.8 and it no longer
                // does.
                if (k < 0 || t.exitTime + k <= L.prevTime) return false;
            } else if (L.time < t.exitTime) {
                // For motions that do not loop, and for exit times of 1 or more, this is a plain
                // threshold: the exit stays open while the time is at or past it, so conditions
                // may be met later.
                return false;
            }
        }
        for (const AnimatorCondition& c : t.conditions) {
            const ParameterValue& v = params[size_t(c.parameter)];
            // Greater and Less serve both number types, each with its own threshold field.
            bool isFloat = def->parameters[size_t(c.parameter)].type == AnimatorParameterType::Float;
            bool holds = false;
            switch (c.mode) {
                case AnimatorConditionMode::If: holds = v.b; break;
                case AnimatorConditionMode::IfNot: holds = !v.b; break;
                case AnimatorConditionMode::Greater: holds = isFloat ? v.f > c.threshold : v.i > c.intThreshold; break;
                case AnimatorConditionMode::Less: holds = isFloat ? v.f < c.threshold : v.i < c.intThreshold; break;
                case AnimatorConditionMode::Equals: holds = v.i == c.intThreshold; break;
                case AnimatorConditionMode::NotEqual: holds = v.i != c.intThreshold; break;
            }
            if (!holds) return false;
        }
        return true;
    }

    AnimatorStateInfo Info(int layer, int state, float normalizedTime, float length) const {
        const AnimatorState& s = State(layer, state);
        AnimatorStateInfo info;
        info.name = s.name;
        info.nameHash = s.nameHash;
        info.normalizedTime = normalizedTime;
        info.length = length;
        info.speed = StateSpeed(s);
        info.loop = Loops(s.motion);
        return info;
    }

    // ---- stepping

    // Tells the state's behaviours that it has been entered. False when one of them ended the
    // animator itself (by unloading its scene at once): then nothing of it may be touched any more.
    bool Enter(Animator& self, int layer, int state, float normalizedTime, float length) {
        auto [first, end] = behaviourRange[stateBase[size_t(layer)] + uint32_t(state)];
        if (first == end) return true;
        AnimatorStateInfo info = Info(layer, state, normalizedTime, length);
        // Taken before the first callback, because a behaviour may destroy self and these copies
        // are what can still be checked afterwards.
        const uint32_t slot = self.TrackSlot(), generation = self.TrackGeneration();
        for (uint32_t i = first; i < end; ++i) {
            try {
                behaviours[i]->OnStateEnter(self, info, layer);
            } catch (const std::exception& e) {
                // The behaviour may have ended the animator before throwing, so this comes before
                // DisplayName is called on it.
                if (!Tracked::IsAlive(slot, generation)) return false;
                LogError(self.DisplayName() + ": a state behaviour of state '" + std::string(info.name) +
                         "' failed on entry: " + e.what());
            }
            if (!Tracked::IsAlive(slot, generation)) return false;
        }
        return true;
    }

    // Starts a transition: consumes its triggers, then either cuts to the destination or begins a
    // fade, and announces the entry. Enter comes last, so behaviours see the new state, and a
    // trigger they set or a Play they call is not overwritten here.
    bool Fire(Animator& self, int layer, const AnimatorTransition& t) {
        // Only triggers tested with If are used up; a bool stays as it was set. As the parameters
        // are shared, a trigger consumed by one layer is gone for the layers stepped after it.
        for (const AnimatorCondition& c : t.conditions)
            if (c.mode == AnimatorConditionMode::If &&
                def->parameters[size_t(c.parameter)].type == AnimatorParameterType::Trigger)
                params[size_t(c.parameter)].b = false;
        LayerPlay& L = layers[size_t(layer)];
        float length = Length(State(layer, t.to).motion);
        if (t.duration <= 0) {
            L.state = t.to;
            // With prevTime at the offset too, exit points before the offset do not count as
            // crossed.
            L.time = L.prevTime = t.offset;
            L.length = length;
            L.next = -1;
        } else {
            L.next = t.to;
            L.nextTime = t.offset;
            L.nextLength = length;
            // The old state stays current until the fade has run its duration, though the
            // destination's entry is announced right away.
            L.fade = 0;
            L.fadeDuration = t.duration;
        }
        return Enter(self, layer, t.to, t.offset, length);
    }

    // One layer's step; false when a state behaviour ended the animator.
    bool StepLayer(Animator& self, int layer, float step) {
        LayerPlay& L = layers[size_t(layer)];
        if (L.enterPending) {
            // Cleared before the call, so that a Play made inside OnStateEnter can set it again
            // for the next step.
            L.enterPending = false;
            if (!Enter(self, layer, L.state, L.time, L.length)) return false;
        }
        // Looked up after Enter, since a behaviour may have switched the layer to another state.
        const AnimatorState& current = State(layer, L.state);
        // Measured anew each step because the parameters can change a blend's weights and so its
        // length. The time is normalised, so the phase is kept.
        L.length = Length(current.motion);
        L.prevTime = L.time;
        // A step of 0.1 s at state speed 2 through a 0.5 s motion adds 0.4 passes.
        L.time += step * StateSpeed(current) / L.length;
        if (L.next >= 0) {
            const AnimatorState& next = State(layer, L.next);
            L.nextLength = Length(next.motion);
            L.nextTime += step * StateSpeed(next) / L.nextLength;
            // The absolute value lets a fade finish when the animator runs backwards too. State
            // speeds do not enter into it.
            L.fade += std::abs(step);
            if (L.fade >= L.fadeDuration) {
                L.state = L.next;
                // The destination goes on from the time it reached during the fade. Fire has
                // already announced its entry, so enterPending stays unset.
                L.time = L.prevTime = L.nextTime;
                L.length = L.nextLength;
                L.next = -1;
            }
            // No transition is tested while one is running, nor in the step that completes it.
            return true;
        }
        const AnimatorLayer& layerDef = def->layers[size_t(layer)];
        // Any-state transitions go before the state's own, and within each list the first that
        // holds wins, so a layer starts at most one transition per step.
        for (const AnimatorTransition& t : layerDef.anyState) {
            if (t.to == L.state && !t.canTransitionToSelf) continue;
            if (Holds(t, L, current)) return Fire(self, layer, t);
        }
        for (const AnimatorTransition& t : current.transitions)
            if (Holds(t, L, current)) return Fire(self, layer, t);
        return true;
    }

    // ---- pose

    void BindPose(Animator& self) {
        // The old channels are kept aside for their rest values, which are looked up again below.
        std::vector<Channel> old = std::move(channels);
        channels.clear();
        curveChannel.clear();
        clipCurveStart.assign(clips.size(), 0);
        Transform& root = self.transform();
        for (size_t slot = 0; slot < clips.size(); ++slot) {
            clipCurveStart[slot] = uint32_t(curveChannel.size());
            const AnimationClip* clip = clips[slot];
            for (const AnimationCurve& curve : clip->curves) {
                Transform* t = curve.path.empty() ? &root : root.Find(curve.path);
                if (!t) {
                    // The -1 keeps one entry for each curve, so that a clip's curve number still
                    // leads to the right entry.
                    curveChannel.push_back(-1);
                    if (self.FirstWarning(WarnKey(kWarnPath, HashAnimatorName(curve.path))))
                        self.Warn("clip '" + clip->name + "' animates '" + curve.path + "', which " +
                                  self.object().DisplayName() + " does not have");
                    continue;
                }
                int found = -1;
                // Curves of different clips that move the same property of the same transform must
                // share a channel, as that is where they are blended.
                for (size_t c = 0; c < channels.size() && found < 0; ++c)
                    if (channels[c].target.Get() == t && channels[c].property == curve.property) found = int(c);
                if (found < 0) {
                    Channel ch;
                    ch.target = t;
                    ch.property = curve.property;
                    ch.rootPosition = t == &root && curve.property == CurveProperty::Position;
                    ch.rest = ValueOf(*t, curve.property);
                    // On a rebind the transform may already hold an animated value, so a rest
                    // value recorded earlier takes precedence over the one just read.
                    for (const Channel& o : old)
                        if (o.target.Get() == t && o.property == curve.property) ch.rest = o.rest;
                    found = int(channels.size());
                    channels.push_back(ch);
                }
                curveChannel.push_back(found);
            }
        }
        // Masked layers move only the transforms their mask names.
        layerAllows.assign(def->layers.size() * channels.size(), 1);
        for (size_t li = 0; li < def->layers.size(); ++li) {
            const AnimatorLayer& layer = def->layers[li];
            if (!layer.hasMask) continue;
            for (size_t c = 0; c < channels.size(); ++c) {
                bool allowed = false;
                // Only the transforms named count: a mask entry does not extend to their children.
                for (const std::string& path : layer.mask) {
                    Transform* t = path.empty() ? &root : root.Find(path);
                    allowed = allowed || (t && t == channels[c].target.Get());
                }
                layerAllows[li * channels.size() + c] = allowed;
            }
        }
        touched.clear();
        // The pass stamps let each channel enter these lists at most once per pass, so this
        // capacity is enough and evaluation need not grow them.
        touched.reserve(channels.size());
        written.clear();
        written.reserve(channels.size());
        posesBound = true;
    }

    // Works through the layers in order, each laid over the result of those before it, and writes
    // the transforms once at the end. Within a layer the contributions are summed per channel,
    // topped up with the rest value and normalised.
    void EvaluatePose(Animator& self) {
        ++framePass;
        written.clear();
        const size_t channelCount = channels.size();
        for (size_t li = 0; li < layers.size(); ++li) {
            const LayerPlay& L = layers[li];
            if (L.weight <= 0) continue;
            contributions.clear();
            // The share of the destination: 0.1 s into a 0.4 s fade gives 0.25, so the old state
            // weighs 0.75.
            float fade = L.next >= 0 ? Clamp01(L.fadeDuration > 0 ? L.fade / L.fadeDuration : 1.0f) : 0.0f;
            AddMotion(State(int(li), L.state).motion, L.time, 1 - fade);
            if (L.next >= 0) AddMotion(State(int(li), L.next).motion, L.nextTime, fade);
            // A layer with nothing to play leaves the result of the layers below as it is.
            if (contributions.empty()) continue;

            ++layerPass;
            touched.clear();
            float total = 0;
            const bool masked = def->layers[li].hasMask;
            // Null for a layer without a mask, which allows every channel.
            const uint8_t* allows = masked ? &layerAllows[li * channelCount] : nullptr;
            for (const Contribution& k : contributions) {
                // Counted before any curve is looked at, so the total includes clips that do not
                // animate a given channel; the missing share below depends on this.
                total += k.weight;
                const int32_t* map = curveChannel.data() + k.firstCurve;
                const size_t curveCount = k.clip->curves.size();
                for (size_t ci = 0; ci < curveCount; ++ci) {
                    int32_t c = map[ci];
                    if (c < 0 || (allows && !allows[c])) continue;
                    Channel& ch = channels[size_t(c)];
                    if (ch.layerPass != layerPass) {
                        ch.layerPass = layerPass;
                        ch.acc = vec4(0);
                        ch.accWeight = 0;
                        touched.push_back(c);
                    }
                    vec4 v = k.clip->curves[ci].Sample(k.time);
                    // Opposite signs of the same rotation would cancel out in the sum. Each sample
                    // is turned to the side of the sum so far, or of the rest value when it is the
                    // first.
                    if (ch.property == CurveProperty::Rotation && glm::dot(ch.accWeight > 0 ? ch.acc : ch.rest, v) < 0)
                        v = -v;
                    ch.acc += v * k.weight;
                    ch.accWeight += k.weight;
                }
            }
            if (total <= 0) continue;
            for (int c : touched) {
                Channel& ch = channels[size_t(c)];
                // Motions of the layer that do not animate this property hold it at rest.
                vec4 v = ch.acc;
                // If a clip weighing 0.75 animates the channel and one weighing 0.25 does not,
                // 0.25 is missing and the result is 0.75 of the sample plus 0.25 of the rest
                // value.
                float missing = total - ch.accWeight;
                if (missing > 1e-6f) {
                    vec4 rest = ch.rest;
                    if (ch.property == CurveProperty::Rotation && glm::dot(v, rest) < 0) rest = -rest;
                    v += rest * missing;
                }
                if (ch.property == CurveProperty::Rotation) {
                    float len = glm::length(v);
                    // Normalising the sum makes it a rotation again, so no division by total is
                    // needed. A sum near zero has no direction, and the rest value stands in.
                    v = len > 1e-9f ? v / len : ch.rest;
                } else {
                    v /= total;
                }
                if (ch.framePass != framePass) {
                    ch.framePass = framePass;
                    // The first layer to reach a channel blends from rest, not from last frame's
                    // pose; at weight 0.5 it ends halfway between rest and its own value.
                    ch.value = ch.rest;
                    written.push_back(c);
                }
                if (L.weight >= 1) {
                    ch.value = v;
                } else if (ch.property == CurveProperty::Rotation) {
                    ch.value = QuatToVec4(glm::slerp(Vec4ToQuat(ch.value), Vec4ToQuat(v), L.weight));
                } else {
                    ch.value += (v - ch.value) * L.weight;
                }
            }
        }
        for (int c : written) {
            const Channel& ch = channels[size_t(c)];
            if (ch.rootPosition && !self.applyRootMotion) continue;
            Transform* t = ch.target.Get();
            // The transform may have gone since binding; its channel is then skipped.
            if (!t) continue;
            // Unchanged values are not written, so a still pose does not mark transforms as moved.
            switch (ch.property) {
                case CurveProperty::Position: {
                    vec3 p(ch.value);
                    if (t->localPosition() != p) t->SetLocalPosition(p);
                    break;
                }
                case CurveProperty::Rotation: {
                    quat q = Vec4ToQuat(ch.value);
                    if (t->localRotation() != q) t->SetLocalRotation(q);
                    break;
                }
                case CurveProperty::Scale: {
                    vec3 s(ch.value);
                    if (t->localScale() != s) t->SetLocalScale(s);
                    break;
                }
            }
        }
    }
};

Animator::Animator() : rt_(std::make_unique<Runtime>()) {}

Animator::~Animator() {
    // Needed because the system holds a raw pointer to this animator.
    if (system_) system_->Remove(*this);
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("speed", &Animator::speed)
        .Method("SetTrigger", &Animator::SetTriggerNamed)
        .Method("ResetTrigger", &Animator::ResetTriggerNamed)
        .Method("Play", &Animator::PlayNamed);
}

void Animator::OnEnable() {
    // With no system in the world yet nothing happens here; the system's constructor picks up
    // animators that are already enabled.
    if (auto* s = world().service<AnimationSystem>()) s->Add(*this);
}

void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    // The path is read before c is moved from. The new controller is bound by the next call that
    // goes through Ready.
    std::string path = c ? c->file() : std::string();
    controller = Asset<AnimatorController>(std::move(c), std::move(path));
}

bool Animator::FirstWarning(uint64_t key) const { return world().FirstReport(*this, std::to_string(key)); }

void Animator::Warn(const std::string& message) const { LogWarning(DisplayName() + ": " + message); }

// Brings the Runtime in line with the controller field and returns it. If controller and clips
// version are unchanged this is only a comparison; a new clip set refreshes clips and lengths, and
// a new definition also resets parameters, layers and behaviours. Without a controller def is
// null, which callers must check.
Animator::Runtime& Animator::Ready() const {
    Runtime& rt = *rt_;
    if (rt.advancing) return rt;  // a controller swapped by a state behaviour takes effect after the step
    const AnimatorController* c = controller.get();
    if (c == rt.bound.get() && (!c || c->clipsVersion() == rt.clipsVersion)) return rt;
    if (!c) {
        // The channels are left in place, so their rest values are still there for the next
        // BindPose.
        rt.bound.reset();
        rt.def = nullptr;
        rt.params.clear();
        rt.layers.clear();
        rt.behaviours.clear();
        rt.behaviourRange.clear();
        rt.stateBase.clear();
        rt.clips.clear();
        rt.posesBound = false;
        return rt;
    }
    const ControllerDefinition& def = c->definition();
    // Compared by address, so a controller that uses the definition already bound keeps the
    // parameters, current states and running transitions, and only the clips change.
    if (rt.def != &def) {
        // Another set of states and parameters: start afresh.
        rt.def = &def;
        rt.params.assign(def.parameters.size(), {});
        for (size_t i = 0; i < def.parameters.size(); ++i) {
            const AnimatorParameter& p = def.parameters[i];
            // Triggers start unset, whatever default they carry.
            rt.params[i] = {p.defaultFloat, p.defaultInt, p.type == AnimatorParameterType::Bool && p.defaultBool};
        }
        rt.layers.assign(def.layers.size(), {});
        rt.stateBase.clear();
        rt.behaviourRange.clear();
        rt.behaviours.clear();
        size_t maxChildren = 1;
        for (size_t li = 0; li < def.layers.size(); ++li) {
            const AnimatorLayer& layer = def.layers[li];
            LayerPlay& L = rt.layers[li];
            L.state = layer.defaultState;
            L.weight = layer.weight;
            // The default state's entry is announced by the first step, not while binding.
            L.enterPending = true;
            rt.stateBase.push_back(uint32_t(rt.behaviourRange.size()));
            for (const AnimatorState& s : layer.states) {
                uint32_t first = uint32_t(rt.behaviours.size());
                for (const StateBehaviourEntry& e : s.behaviours) {
                    std::string error;
                    if (auto b = e.Create(error))
                        rt.behaviours.push_back(std::move(b));
                    else
                        LogError(DisplayName() + ": state behaviour " + (e.type ? e.type->name : "?") + " of state '" +
                                 s.name + "' could not be made: " + error);
                }
                // The end is read after the creations, so a behaviour that could not be made is
                // just absent and the range still fits.
                rt.behaviourRange.emplace_back(first, uint32_t(rt.behaviours.size()));
                maxChildren = std::max(maxChildren, s.motion.children.size());
            }
        }
        rt.weights.assign(maxChildren, 0.0f);
        rt.contributions.clear();
        // A layer plays at most two motions at once, the current state and the destination, each
        // with up to maxChildren clips.
        rt.contributions.reserve(2 * maxChildren);
    }
    rt.bound = controller.shared();
    rt.clipsVersion = c->clipsVersion();
    rt.clips.resize(size_t(c->clipCount()));
    // A slot without a clip plays as a clip without curves.
    static const AnimationClip kNoClip;
    // Later code dereferences clips without a null check, which is why an empty slot gets kNoClip.
    for (int i = 0; i < c->clipCount(); ++i) rt.clips[size_t(i)] = c->clip(i) ? c->clip(i) : &kNoClip;
    for (size_t li = 0; li < rt.layers.size(); ++li) {
        LayerPlay& L = rt.layers[li];
        // Length reads both clips and weights, so this must follow the lines that fill them.
        L.length = rt.Length(rt.State(int(li), L.state).motion);
        if (L.next >= 0) L.nextLength = rt.Length(rt.State(int(li), L.next).motion);
    }
    rt.posesBound = false;
    return rt;
}

// ---- stepping

void Animator::Advance(float deltaTime) {
    Runtime& rt = Ready();
    // A behaviour that calls Advance on its own animator during a step is turned away here.
    if (!rt.def || rt.layers.empty() || rt.advancing) return;
    // The negated comparison also catches NaN, which would otherwise stay in the layers' times.
    // The layers still take a step of zero.
    if (!(deltaTime >= 0) || !std::isfinite(deltaTime)) deltaTime = 0;
    // Binding waits until here, so parameter and Play calls do not search the object's
    // descendants.
    if (!rt.posesBound) rt.BindPose(*this);
    // While stepping, a controller given by a state behaviour waits (see Ready). Nothing in the
    // step throws: state behaviours' failures are caught where they are called.
    rt.advancing = true;
    const float step = deltaTime * (std::isfinite(speed) ? speed : 0.0f);
    // All layers step before any pose is computed. A parameter changed by a behaviour in one layer
    // is therefore seen by the layers after it in the same step.
    for (size_t li = 0; li < rt.layers.size(); ++li)
        if (!rt.StepLayer(*this, int(li), step)) return;  // this animator is gone
    rt.EvaluatePose(*this);
    rt.advancing = false;
}

// ---- parameters

int Animator::Parameter(int id, std::string_view name, AnimatorParameterType want) const {
    // The common check of the setters and getters: returns the parameter's index, or -1 after a
    // warning given once. As Ready has run by then, a caller with an index of 0 or more can use
    // rt_->params directly.
    Runtime& rt = Ready();
    if (!rt.def) {
        if (FirstWarning(WarnKey(kWarnNoController, 0))) Warn("has no controller, so it has no parameters or states");
        return -1;
    }
    int p = rt.def->FindParameter(id);
    if (p < 0) {
        if (FirstWarning(WarnKey(kWarnParameter, id)))
            Warn("no parameter " + (name.empty() ? "with id " + std::to_string(id) : "'" + std::string(name) + "'") +
                 " in " + rt.def->file);
        return -1;
    }
    const AnimatorParameter& param = rt.def->parameters[size_t(p)];
    // No conversion between types takes place: SetBool on a trigger or SetFloat on an int changes
    // nothing.
    if (param.type != want) {
        if (FirstWarning(WarnKey(kWarnParameter, id)))
            Warn("parameter '" + param.name + "' is " + ParameterTypeWithArticle(param.type) + ", not " +
                 ParameterTypeWithArticle(want));
        return -1;
    }
    return p;
}

void Animator::SetFloat(std::string_view name, float value) {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Float);
    // Infinite and NaN values are dropped, as they would spread through blend weights and state
    // speeds.
    if (p >= 0 && std::isfinite(value)) rt_->params[size_t(p)].f = value;
}
void Animator::SetFloat(int id, float value) {
    int p = Parameter(id, {}, AnimatorParameterType::Float);
    if (p >= 0 && std::isfinite(value)) rt_->params[size_t(p)].f = value;
}
float Animator::GetFloat(std::string_view name) const {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Float);
    // A failed lookup reads as 0, the same as a real value of 0; HasParameter tells the two apart.
    return p >= 0 ? rt_->params[size_t(p)].f : 0.0f;
}
float Animator::GetFloat(int id) const {
    int p = Parameter(id, {}, AnimatorParameterType::Float);
    return p >= 0 ? rt_->params[size_t(p)].f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Int);
    if (p >= 0) rt_->params[size_t(p)].i = value;
}
void Animator::SetInteger(int id, int value) {
    int p = Parameter(id, {}, AnimatorParameterType::Int);
    if (p >= 0) rt_->params[size_t(p)].i = value;
}
int Animator::GetInteger(std::string_view name) const {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Int);
    return p >= 0 ? rt_->params[size_t(p)].i : 0;
}
int Animator::GetInteger(int id) const {
    int p = Parameter(id, {}, AnimatorParameterType::Int);
    return p >= 0 ? rt_->params[size_t(p)].i : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Bool);
    if (p >= 0) rt_->params[size_t(p)].b = value;
}
void Animator::SetBool(int id, bool value) {
    int p = Parameter(id, {}, AnimatorParameterType::Bool);
    if (p >= 0) rt_->params[size_t(p)].b = value;
}
bool Animator::GetBool(std::string_view name) const {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Bool);
    return p >= 0 && rt_->params[size_t(p)].b;
}
bool Animator::GetBool(int id) const {
    int p = Parameter(id, {}, AnimatorParameterType::Bool);
    return p >= 0 && rt_->params[size_t(p)].b;
}
void Animator::SetTrigger(std::string_view name) {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Trigger);
    // Stays set until a transition that tests it fires or ResetTrigger clears it, so it may wait
    // many frames. Setting it twice before then counts once.
    if (p >= 0) rt_->params[size_t(p)].b = true;
}
void Animator::SetTrigger(int id) {
    int p = Parameter(id, {}, AnimatorParameterType::Trigger);
    if (p >= 0) rt_->params[size_t(p)].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    int p = Parameter(StringToHash(name), name, AnimatorParameterType::Trigger);
    if (p >= 0) rt_->params[size_t(p)].b = false;
}
void Animator::ResetTrigger(int id) {
    int p = Parameter(id, {}, AnimatorParameterType::Trigger);
    if (p >= 0) rt_->params[size_t(p)].b = false;
}
bool Animator::HasParameter(std::string_view name) const { return HasParameter(StringToHash(name)); }
bool Animator::HasParameter(int id) const {
    Runtime& rt = Ready();
    // Unlike the getters, this does not warn about an unknown name.
    return rt.def && rt.def->FindParameter(id) >= 0;
}

// ---- states and layers

bool Animator::LayerOk(int layer) const {
    // Checks a layer index for the calls below and warns once for each bad index. It runs Ready,
    // so after a true result rt_->layers may be indexed directly.
    Runtime& rt = Ready();
    if (!rt.def) {
        if (FirstWarning(WarnKey(kWarnNoController, 0))) Warn("has no controller, so it has no parameters or states");
        return false;
    }
    if (layer >= 0 && size_t(layer) < rt.layers.size()) return true;
    if (FirstWarning(WarnKey(kWarnLayer, layer)))
        Warn("no layer " + std::to_string(layer) + " in " + rt.def->file + " (it has " +
             std::to_string(rt.layers.size()) + ")");
    return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    PlayByHash(StringToHash(stateName), layer, normalizedTime, stateName);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    PlayByHash(stateHash, layer, normalizedTime, {});
}

// Switches a layer to a state without a fade. Layer -1 takes the first layer that has such a
// state. The name serves only the warning and is empty when the caller gave a hash.
void Animator::PlayByHash(int stateHash, int layer, float normalizedTime, std::string_view name) {
    Runtime& rt = Ready();
    if (layer != -1 && !LayerOk(layer)) return;
    if (!rt.def) {
        LayerOk(0);  // says that there is no controller
        return;
    }
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    int first = layer == -1 ? 0 : layer, end = layer == -1 ? int(rt.layers.size()) : layer + 1;
    for (int li = first; li < end; ++li) {
        int s = rt.def->layers[size_t(li)].FindState(stateHash);
        if (s < 0) continue;
        LayerPlay& L = rt.layers[size_t(li)];
        L.state = s;
        L.time = L.prevTime = normalizedTime;
        L.length = rt.Length(rt.State(li, s).motion);
        // Any running transition is dropped; its destination was already announced, but it does
        // not become current.
        L.next = -1;
        L.fade = L.fadeDuration = 0;
        // Behaviours hear of the entry at the layer's next step, so none of them run inside Play
        // itself.
        L.enterPending = true;
        return;
    }
    if (!FirstWarning(WarnKey(kWarnState, stateHash))) return;
    std::string label = name.empty() ? "with id " + std::to_string(stateHash) : "'" + std::string(name) + "'";
    std::string where = layer == -1 ? std::string(" in ") + rt.def->file
                                    : " in layer '" + rt.def->layers[size_t(layer)].name + "' of " + rt.def->file;
    Warn("no state " + label + where);
}

int Animator::layerCount() const {
    Runtime& rt = Ready();
    return int(rt.layers.size());
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    Runtime& rt = Ready();
    if (!rt.def) return -1;
    for (size_t i = 0; i < rt.def->layers.size(); ++i)
        if (rt.def->layers[i].name == layerName) return int(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const { return LayerOk(layer) ? rt_->layers[size_t(layer)].weight : 0.0f; }

void Animator::SetLayerWeight(int layer, float weight) {
    // NaN is tested first because clamping need not remove it; other values are brought into 0 to
    // 1.
    if (LayerOk(layer) && !std::isnan(weight)) rt_->layers[size_t(layer)].weight = Clamp01(weight);
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    // A bad layer gives a default-constructed info after LayerOk's warning.
    if (!LayerOk(layer)) return {};
    const LayerPlay& L = rt_->layers[size_t(layer)];
    return rt_->Info(layer, L.state, L.time, L.length);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    if (!LayerOk(layer)) return {};
    const LayerPlay& L = rt_->layers[size_t(layer)];
    // Having no transition is an ordinary case, so the empty info comes without a warning.
    if (L.next < 0) return {};
    return rt_->Info(layer, L.next, L.nextTime, L.nextLength);
}

bool Animator::IsInTransition(int layer) const { return LayerOk(layer) && rt_->layers[size_t(layer)].next >= 0; }

}  // namespace kw
