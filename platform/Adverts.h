#pragma once
// The advertising facade: interstitial and rewarded adverts, each with a load request, an
// is-ready query and a show request, and events for a rewarded advert watched to the end
// (completed) or closed early (skipped). A world service: create one per world; game code
// reaches it with Adverts::Of(world) and does nothing when there is none.
//
// Where adverts come from is a provider's business. Without one the facade uses the house
// provider (HouseAdverts.h: the game's own adverts, drawn as a full-screen panel); tests and
// headless runs use a scripted one (MakeScriptedAdverts below).
//
// The facade ticks its provider once a frame, from the Update of a small object it keeps across
// scene loads; that object is made on the first load or show request, so a world that never
// asks for an advert gets no extra object. Events are raised from the provider's tick or from a
// UI callback, never from inside the Show call itself.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace kw {

class Time;
class World;

enum class AdvertKind { Interstitial, Rewarded };

// How a shown advert ended.
enum class AdvertOutcome {
    Completed,  // watched to the end
    Skipped,    // closed early, or taken off the screen by something else
};

// Where adverts come from: one per facade, owned by it.
class AdvertProvider {
public:
    using Ended = std::function<void(AdvertOutcome)>;

    virtual ~AdvertProvider() = default;

    // Called once by the facade that takes this provider, before any other call.
    virtual void Attach(World& world) {}

    // The network value the rewarded events carry for this provider's adverts.
    virtual std::string_view network() const = 0;
    // Asks for an advert of the kind to be made ready; nothing when one is ready or on its way.
    virtual void Load(AdvertKind kind) = 0;
    virtual bool IsReady(AdvertKind kind) const = 0;
    // Shows a ready advert. Returns false, and never calls `ended`, when none could be shown;
    // otherwise calls `ended` exactly once, later (from Tick or a UI callback).
    virtual bool Show(AdvertKind kind, Ended ended) = 0;
    // Once a frame, in the Update phase.
    virtual void Tick(const Time& time) = 0;
};

// Listeners of a rewarded advert's end: (network, location). Listeners may be added and removed
// while the event runs.
using AdvertEvent = Listeners<const std::string&, const std::string&>;

class AdvertsDriver;

class Adverts {
public:
    // The location a show request names when the caller gives none.
    static constexpr std::string_view kDefaultLocation = "default";

    // Attaches itself to the world. An empty provider means the house provider.
    explicit Adverts(World& world, std::unique_ptr<AdvertProvider> provider = nullptr);
    ~Adverts();
    Adverts(const Adverts&) = delete;
    Adverts& operator=(const Adverts&) = delete;

    static Adverts* Of(const World& world);

    void LoadInterstitial() { Load(AdvertKind::Interstitial); }
    bool IsInterstitialReady() const { return IsReady(AdvertKind::Interstitial); }
    bool ShowInterstitial(std::string_view location = kDefaultLocation) {
        return Show(AdvertKind::Interstitial, location);
    }

    void LoadRewarded() { Load(AdvertKind::Rewarded); }
    bool IsRewardedReady() const { return IsReady(AdvertKind::Rewarded); }
    bool ShowRewarded(std::string_view location = kDefaultLocation) { return Show(AdvertKind::Rewarded, location); }

    AdvertEvent onRewardedCompleted;
    AdvertEvent onRewardedSkipped;

    void Load(AdvertKind kind);
    // Ready with the provider and nothing on the screen.
    bool IsReady(AdvertKind kind) const;
    // Shows a ready advert; false when none is ready or another one is still showing.
    bool Show(AdvertKind kind, std::string_view location = kDefaultLocation);
    bool isShowing() const { return showing_; }

    AdvertProvider& provider() const { return *provider_; }

    // Advances the provider; the driver object calls it once a frame.
    void Tick();

private:
    void EnsureDriver();
    void Ended(AdvertKind kind, const std::string& location, AdvertOutcome outcome);

    World& world_;
    std::unique_ptr<AdvertProvider> provider_;
    Ref<Object> driver_;
    bool showing_ = false;
    // Set when this facade ends; a provider calling back late then finds nobody to tell.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The per-frame hook of a facade, on an object kept across scene loads.
class AdvertsDriver : public Behaviour {
public:
    KW_COMPONENT(AdvertsDriver, Behaviour)
    Adverts* adverts = nullptr;
    void Update() override {
        if (adverts) adverts->Tick();
    }
};

// A provider whose adverts are decided up front, for tests and headless runs:
//   "ready": every advert is ready at once; a shown one ends on the next frame, completed.
//   "none":  nothing is ever ready and Show does nothing.
//   "skip":  every advert is ready at once; a shown one ends on the next frame, skipped.
// nullptr for any other mode. Its network value is "scripted".
std::unique_ptr<AdvertProvider> MakeScriptedAdverts(std::string_view mode);

}  // namespace kw
