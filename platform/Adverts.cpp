/*
 * Passes load, ready and show requests to a provider and turns the end of a rewarded advert into
 * an event. Show raises showing_, which blocks further shows until the provider's callback reaches
 * Ended; the driver object's Update supplies the ticks in between.
 */
#include "platform/Adverts.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "platform/HouseAdverts.h"

namespace kw {

// ---------------------------------------------------------------- facade

Adverts::Adverts(World& world, std::unique_ptr<AdvertProvider> provider)
    : world_(world), provider_(provider ? std::move(provider) : std::make_unique<HouseAdverts>(world)) {
    provider_->Attach(world_);
    world_.SetService<Adverts>(this);
}

Adverts::~Adverts() {
    *alive_ = false;
    if (Object* driver = driver_.Get()) {
        // Unlinked before Destroy, so an Update that still runs finds a null pointer and does
        // nothing.
        if (auto* d = driver->GetComponent<AdvertsDriver>()) d->adverts = nullptr;
        world_.Destroy(*driver);
    }
    // Cleared only if still registered, so another facade that took the slot keeps it.
    if (world_.service<Adverts>() == this) world_.SetService<Adverts>(nullptr);
}

Adverts* Adverts::Of(const World& world) { return world.service<Adverts>(); }

void Adverts::EnsureDriver() {
    if (driver_) return;
    Object& o = world_.CreateObject("Adverts");
    o.AddComponent<AdvertsDriver>().adverts = this;
    world_.KeepAcrossLoads(o);
    driver_ = o;
}

void Adverts::Load(AdvertKind kind) {
    EnsureDriver();
    provider_->Load(kind);
}

bool Adverts::IsReady(AdvertKind kind) const { return !showing_ && provider_->IsReady(kind); }

bool Adverts::Show(AdvertKind kind, std::string_view location) {
    if (!IsReady(kind)) return false;
    EnsureDriver();
    std::weak_ptr<bool> alive = alive_;
    // The callback owns a copy of the location, since the caller's view may be gone when the
    // advert ends.
    auto ended = [this, alive, kind, where = std::string(location)](AdvertOutcome outcome) {
        if (auto a = alive.lock(); a && *a) Ended(kind, where, outcome);
    };
    if (!provider_->Show(kind, std::move(ended))) return false;
    // Set only after the provider accepts; a provider calling back inside Show would leave it
    // stuck at true.
    showing_ = true;
    return true;
}

void Adverts::Tick() { provider_->Tick(world_.time()); }

void Adverts::Ended(AdvertKind kind, const std::string& location, AdvertOutcome outcome) {
    // Lowered before the events, so a listener may show the next advert at once.
    showing_ = false;
    if (kind != AdvertKind::Rewarded) return;
    const std::string network(provider_->network());
    if (outcome == AdvertOutcome::Completed)
        onRewardedCompleted.Invoke(network, location);
    else
        onRewardedSkipped.Invoke(network, location);
}

}  // namespace kw
