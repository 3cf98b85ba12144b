#pragma once
// Particle effects: small camera-facing squares emitted from the object, simulated in every run
// (headless too: game code and tests ask isPlaying) on the scaled clock, once per frame after
// LateUpdate (StepParticleSystems, called by the frame loop's owner).
//
// Emission. While the system emits, `emissionRate` particles per second leave the object's origin
// (on a disc of `shapeRadius` around it) in a cone about the object's +Y axis with half-angle
// `shapeAngle` degrees, at `startSpeed` metres per second; each `bursts` record adds `count`
// particles when the cycle's clock passes `time` seconds. A cycle lasts `duration` seconds: a
// looping system starts the next cycle (and its bursts) at once, one that does not loop stops
// emitting. At most `maxParticles` live at once; emission beyond that is dropped.
//
// Life. A particle lives `startLifetime` seconds, moves by its velocity, falls by
// `gravityModifier` times 9.81 m/s^2, has size `startSize` metres, and its colour runs linearly
// from `startColor` to `endColor` over its life. In Local simulation space particles move with the
// object (its placement and scale); in World space they stay where they were emitted.
//
// Play() starts emitting from the start of a cycle (nothing when it already emits), Stop() stops
// emitting and lets live particles finish, Clear() removes live particles. isPlaying() holds while
// it emits or particles live. With `playOnAwake` it plays whenever it is enabled; disabling it
// stops and clears it. When a playing system stops playing in the frame step, `stopAction` may
// disable or destroy its object.
//
// The simulation is allocation-free: the particle buffer holds maxParticles, made when the system
// is enabled (and again if maxParticles changed).
#include <cstdint>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Reflect.h"

namespace kw {

enum class ParticleSpace { Local, World };
KW_ENUM_NAMES(ParticleSpace, "Local", "World")

enum class ParticleStopAction { None, Disable, Destroy };
KW_ENUM_NAMES(ParticleStopAction, "None", "Disable", "Destroy")

struct ParticleBurst {
    float time = 0;
    int count = 10;
    template <class V>
    void Fields(V& v) {
        v("time", time);
        v("count", count);
    }
};

struct Particle {
    vec3 position{0, 0, 0};  // in the simulation space
    vec3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
};

class ParticleSystem : public Behaviour {
public:
    KW_COMPONENT(ParticleSystem, Behaviour)
    static void Reflect(TypeBuilder<ParticleSystem>& t);

    static constexpr float kGravity = 9.81f;

    bool playOnAwake = true;
    bool loop = true;
    float duration = 5;
    float emissionRate = 10;
    std::vector<ParticleBurst> bursts;
    float startLifetime = 2;
    float startSpeed = 2;
    float startSize = 0.3f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    float gravityModifier = 0;
    ParticleSpace simulationSpace = ParticleSpace::Local;
    float shapeAngle = 25;
    float shapeRadius = 0;
    int maxParticles = 200;
    ParticleStopAction stopAction = ParticleStopAction::None;

    void Play();
    void Stop();
    void Clear();
    bool isPlaying() const { return emitting_ || count_ > 0; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return int(count_); }
    // Seconds into the current cycle.
    float time() const { return cycleTime_; }

    // Advances the simulation by dt seconds (the frame step calls this with the scaled frame time).
    void Simulate(float dt);

    // Live particles, in the simulation space.
    const Particle* particles() const { return particles_.data(); }
    // A live particle's world position, and its colour now.
    vec3 WorldPosition(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Reserve();
    void Emit(int n, const mat4& emitter);
    void Age(float dt, const mat4& emitter);

    std::vector<Particle> particles_;  // maxParticles entries, the first count_ live
    size_t count_ = 0;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitCarry_ = 0;  // fraction of a particle owed to the next frame
    Random random_;
};

// Simulates every enabled particle system of the world by its scaled frame time.
void StepParticleSystems(World& world);

}  // namespace kw
