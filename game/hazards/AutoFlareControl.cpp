/*
 * Runs a set of flame jets in an endless round: all off, flames lit, volumes switched on after a
 * warm-up, then a burn of openedTime. Awake completes the jets through SetUp and starts the round
 * as the coroutine Fire. OnDisable stops it and a later OnEnable starts it anew. All waits are in
 * real seconds, so the time scale does not stretch them.
 */
#include "game/hazards/AutoFlareControl.h"

#include <string>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/hazards/HazardResources.h"

namespace kw {

void AutoFlareControl::Reflect(TypeBuilder<AutoFlareControl>& t) {
    t.Field("flares", &AutoFlareControl::flares)
        .Field("openedTime", &AutoFlareControl::openedTime)
        .Field("Order", &AutoFlareControl::Order)
        .Field("j", &AutoFlareControl::j)
        .Field("start", &AutoFlareControl::start)
        .Field("i", &AutoFlareControl::i)
        .Field("anim", &AutoFlareControl::anim);
}

void AutoFlareControl::Awake() {
    transform().SetParent(nullptr, true);
    ready_ = SetUp();
    if (!ready_) return;
    start = true;
    cycle_ = StartRoutine(Fire());
}

bool AutoFlareControl::SetUp() {
    constexpr std::string_view kNothing = "the jets do nothing";
    bool needsSound = false;
    // The first pass only checks, so a missing flame ends the setup before any jet has been given
    // a sound. It also finds out whether the level manager is needed at all.
    for (size_t n = 0; n < flares.size(); ++n) {
        if (!flares[n].particle) {
            ReportMissing(*this, "flares[" + std::to_string(n) + "].particle", kNothing);
            return false;
        }
        needsSound = needsSound || !flares[n].audioSource;
    }
    const GameManager* manager = needsSound ? LevelManager(*this, kNothing) : nullptr;
    if (needsSound && !manager) return false;
    for (size_t n = 0; n < flares.size(); ++n) {
        Flare& jet = flares[n];
        Object& flame = jet.particle->object();
        if (!jet.Trigger) {
            // A jet without a volume of its own takes the first box collider found on or below its
            // flame. Finding none is reported but does not stop the setup.
            if (auto* box = flame.GetComponentInChildren<BoxCollider>(true)) jet.Trigger = box->object();
            if (!jet.Trigger)
                ReportMissing(*this, "flares[" + std::to_string(n) + "].Trigger",
                              "no box collider on or below its flame either: that jet is never harmful");
        }
        if (jet.Trigger && jet.particle->transform().IsChildOf(jet.Trigger->transform()))
            ReportMisconfigured(*this,
                                "flares[" + std::to_string(n) +
                                    "].Trigger holds its own flame: switching the volume off puts the flame out");
        // The manager is null only when every jet already has a source, and then this line never
        // uses it.
        if (!jet.audioSource) jet.audioSource = AddHazardSound(flame, *manager, manager->flameClip, 0.3f);
    }
    return true;
}

void AutoFlareControl::OnEnable() {
    anim = true;
    ++i;
    // The first enable belongs to the round Awake starts; starting another here would run two at
    // once. From a count of 2 on, the old round was stopped by OnDisable and a new one is due.
    if (i > 1 && ready_) cycle_ = StartRoutine(Fire());
}

void AutoFlareControl::OnDisable() {
    StopRoutine(cycle_);
    anim = false;
    start = false;
}

Routine AutoFlareControl::Fire() {
    while (anim) {
        // Also clears whatever a round stopped halfway left burning.
        AllOff(flares);
        co_await RealSeconds(kOffTime);
        const int count = int(flares.size());
        // Brings an index outside the list back to 0 before it is used. With an empty list it
        // stays 0, and the count test below keeps it from being read.
        if (j < 0 || j >= count) j = 0;
        if (Order && count > 0) {
            Light(flares[size_t(j)]);
            co_await RealSeconds(kWarmUpTime);
            // The volume follows its flame by the warm-up time, so the jet is seen before it can
            // harm.
            if (Object* volume = flares[size_t(j)].Trigger.Get()) volume->SetActive(true);
        } else {
            for (Flare& jet : flares) Light(jet);
            co_await RealSeconds(kWarmUpTime);
            for (Flare& jet : flares)
                if (Object* volume = jet.Trigger.Get()) volume->SetActive(true);
        }
        co_await RealSeconds(openedTime);
        // With three jets the index runs 0, 1, 2, 0. It moves on only after a full burn, so an
        // ordered round that was interrupted begins again with the same jet.
        j = j + 1 >= count ? 0 : j + 1;
    }
}

// Leaves the volume alone, since Fire switches it on only after the warm-up.
void AutoFlareControl::Light(Flare& jet) {
    if (jet.particle) jet.particle->Play();
    if (jet.audioSource) jet.audioSource->Play();
}

void AutoFlareControl::AllOff(std::vector<Flare>& jets) {
    for (Flare& jet : jets) {
        if (jet.particle) jet.particle->Stop();
        if (Object* volume = jet.Trigger.Get()) volume->SetActive(false);
        if (jet.audioSource) jet.audioSource->Stop();
    }
}

}  // namespace kw
