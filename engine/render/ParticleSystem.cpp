/*
 * Simulates particle effects on the CPU in a fixed buffer whose first count_ entries are live.
 * StepParticleSystems calls Simulate once for each active system; Simulate ages and moves the live
 * particles, then walks the cycle's clock forward and emits what the rate and the bursts owe. Stop
 * actions run after the whole list has been stepped. Reserve must have sized the buffer before
 * Emit can add anything.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kShortestCycle = 0.01f;  // seconds; a cycle of 0 would never end
// Limits the passes of one Simulate call: with a looping 0.01 s cycle it reaches about 0.64 s of
// emission, and the rest of a longer step is dropped.
constexpr int kMostCyclesPerStep = 64;

uint64_t Hash(const std::string& text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("loop", &ParticleSystem::loop)
        .Field("duration", &ParticleSystem::duration)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("stopAction", &ParticleSystem::stopAction)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Clear", &ParticleSystem::Clear);
}

void ParticleSystem::Awake() {
    // Each system draws from its own sequence, so effects never shift the game's random draws;
    // seeded from where it is, so a run repeats exactly.
    const vec3 p = transform().position();
    uint64_t seed = Hash(object().Path());
    // Positions count in thousandths: 1.25 enters as 1250, so objects with the same path but
    // different places start from different input.
    for (float v : {p.x, p.y, p.z}) seed = (seed ^ uint64_t(std::llround(double(v) * 1000.0))) * 1099511628211ull;
    random_.Seed(seed);
}

void ParticleSystem::OnEnable() {
    Reserve();
    world().enabled<ParticleSystem>().Add(*this);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    world().enabled<ParticleSystem>().RemoveUnordered(*this);
    emitting_ = false;
    count_ = 0;
}

void ParticleSystem::Reserve() {
    const size_t capacity = size_t(std::max(0, maxParticles));
    if (particles_.size() != capacity) particles_.resize(capacity);
    count_ = std::min(count_, capacity);
}

void ParticleSystem::Play() {
    if (emitting_) return;
    emitting_ = true;
    cycleTime_ = 0;
    emitCarry_ = 0;
}

void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() { count_ = 0; }

vec3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSpace::World) return p.position;
    return vec3(transform().localToWorld() * vec4(p.position, 1.0f));
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    const float t = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.0f;
    return {LerpUnclamped(startColor.r, endColor.r, t), LerpUnclamped(startColor.g, endColor.g, t),
            LerpUnclamped(startColor.b, endColor.b, t), LerpUnclamped(startColor.a, endColor.a, t)};
}

void ParticleSystem::Emit(int n, const mat4& emitter) {
    // An angle of 0 gives cosMax 1, so every direction is straight along +Y; 180 gives -1, the
    // whole sphere.
    const float cosMax = std::cos(Radians(std::clamp(shapeAngle, 0.0f, 180.0f)));
    const quat rotation = transform().rotation();
    for (int i = 0; i < n && count_ < particles_.size(); ++i) {
        // Uniform over the cone's cap: cos(theta) uniform between cos(angle) and 1.
        const float cosTheta = LerpUnclamped(cosMax, 1.0f, random_.value());
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = kTwoPi * random_.value();
        const vec3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        vec3 start(0);
        if (shapeRadius > 0) {
            // The square root spreads the starts evenly over the disc: a draw of 0.25 gives half
            // the radius, which encloses a quarter of the area.
            const float r = shapeRadius * std::sqrt(random_.value()), a = kTwoPi * random_.value();
            start = vec3(r * std::cos(a), 0, r * std::sin(a));
        }
        Particle& p = particles_[count_++];
        p.age = 0;
        p.lifetime = std::max(startLifetime, 0.0f);
        if (simulationSpace == ParticleSpace::World) {
            p.position = vec3(emitter * vec4(start, 1.0f));
            // Only the rotation turns the velocity, so the object's scale moves the start point
            // but does not change the speed.
            p.velocity = rotation * dir * startSpeed;
        } else {
            p.position = start;
            p.velocity = dir * startSpeed;
        }
    }
}

void ParticleSystem::Age(float dt, const mat4& emitter) {
    vec3 gravity(0, -kGravity * gravityModifier, 0);
    if (simulationSpace == ParticleSpace::Local && gravityModifier != 0) {
        const glm::mat3 m(emitter);
        // Local gravity is world down brought into the object's axes, so particles still fall down
        // when the object is tilted or scaled. A matrix squashed flat has no inverse, and then
        // gravity stays on the local Y axis.
        if (std::abs(glm::determinant(m)) > 1e-12f) gravity = glm::inverse(m) * gravity;
    }
    for (size_t i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last live particle fills the gap and i stays, so the one moved here is aged in
            // this step too.
            p = particles_[--count_];
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0)) return;
    if (particles_.size() != size_t(std::max(0, maxParticles))) Reserve();
    const mat4& emitter = transform().localToWorld();
    // Ageing comes before emission, so new particles start at age 0 and first move in the next
    // step.
    Age(dt, emitter);
    const float cycle = std::max(duration, kShortestCycle);
    float remaining = dt;
    // One step may cross a cycle's end: at 4.8 s of a looping 5 s cycle, a 0.5 s step emits for
    // 0.2 s, restarts the clock and emits for the other 0.3 s.
    for (int guard = 0; emitting_ && remaining > 0 && guard < kMostCyclesPerStep; ++guard) {
        const float end = std::min(cycleTime_ + remaining, cycle);
        const float span = end - cycleTime_;
        // At 10 per second and steps of 0.016 s, each step adds 0.16; the seventh reaches 1.12,
        // emits one and carries 0.12.
        emitCarry_ += std::max(emissionRate, 0.0f) * span;
        int n = int(emitCarry_);
        emitCarry_ -= float(n);
        const bool lastOfAll = end >= cycle && !loop;
        // The span includes its start and not its end, so a burst on a step boundary fires once.
        // The last span of a system that does not loop includes its end too, or a burst at
        // `duration` would be missed.
        for (const ParticleBurst& b : bursts)
            if (b.time >= cycleTime_ && (b.time < end || (lastOfAll && b.time <= end))) n += std::max(b.count, 0);
        Emit(n, emitter);
        cycleTime_ = end;
        remaining -= span;
        if (cycleTime_ >= cycle) {
            if (loop) {
                cycleTime_ = 0;
            } else {
                cycleTime_ = cycle;
                emitting_ = false;
            }
        }
        if (span <= 0) break;
    }
}

void StepParticleSystems(World& world) {
    const float dt = world.time().deltaTime();
    // Stop actions change activation, which changes the list: they wait until every system stepped.
    std::vector<Ref<ParticleSystem>> finished;
    for (ParticleSystem* s : world.enabled<ParticleSystem>().items()) {
        if (!s->isActiveAndEnabled()) continue;
        const bool wasPlaying = s->isPlaying();
        s->Simulate(dt);
        // Only a stop that happens inside Simulate counts: after Stop and Clear from game code,
        // wasPlaying is already false here.
        if (wasPlaying && !s->isPlaying() && s->stopAction != ParticleStopAction::None) finished.push_back(s);
    }
    for (const Ref<ParticleSystem>& r : finished) {
        ParticleSystem* s = r.Get();
        if (!s || s->IsDestroying()) continue;
        if (s->stopAction == ParticleStopAction::Destroy)
            world.Destroy(s->object());
        else
            s->object().SetActive(false);
    }
}

}  // namespace kw
