#pragma once
// The game's own adverts: the default advert provider. Each advert shows the game itself: a
// picture taken from a run of the game, a title and a line of text.
//
// - Load takes loadSeconds of real time; adverts of both kinds load independently. With no
//   adverts to show, nothing ever becomes ready.
// - Show puts a full-screen panel over the game, built at run time from UI components: a
//   screen-space canvas at sortingOrder, a backdrop that catches every pointer, the picture of
//   the next entry of `adverts` in a frame, its title and line of text below it, a countdown of
//   the whole seconds left and a close button.
// - The countdown runs on the real clock, and the close button works on it too, so both go on at
//   time scale 0 (a paused game). When the countdown reaches zero the panel closes itself and the
//   advert counts as completed; the close button ends it early as skipped. The panel is kept
//   across scene loads (an interstitial often shows just before one); if anything else destroys
//   it, the advert ends as skipped.
// - While a panel is up nothing is ready; when it closes, another advert of the same kind starts
//   loading, so one asked-for kind stays in stock.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "platform/Adverts.h"

namespace kw {

class Button;
class Image;
class Object;
class Text;
class World;

struct HouseAdvert {
    std::string picture;  // content path of a 16:9 PNG
    std::string title;
    std::string text;
};

// The adverts of the game's courses; their pictures (content/ui/adverts/) are screenshots of the
// game taken by tools/content/make_adverts.py.
std::vector<HouseAdvert> GameAdverts();

struct HouseAdvertSettings {
    float loadSeconds = 1;
    float interstitialSeconds = 5;
    float rewardedSeconds = 5;
    int sortingOrder = 30000;                          // in front of every game canvas
    std::vector<HouseAdvert> adverts = GameAdverts();  // shown in turn
};

class HouseAdverts : public AdvertProvider {
public:
    static constexpr std::string_view kNetwork = "house";

    explicit HouseAdverts(World& world, HouseAdvertSettings settings = {});
    ~HouseAdverts() override;

    std::string_view network() const override { return kNetwork; }
    void Load(AdvertKind kind) override;
    bool IsReady(AdvertKind kind) const override;
    bool Show(AdvertKind kind, Ended ended) override;
    void Tick(const Time& time) override;

    // The panel on the screen, or nullptr; its parts, for tests and the trace.
    Object* panel() const { return panel_.Get(); }
    Image* picture() const { return picture_.Get(); }
    Text* title() const { return title_.Get(); }
    Text* text() const { return text_.Get(); }
    Text* countdown() const { return countdown_.Get(); }
    Button* closeButton() const { return close_.Get(); }
    bool isLoading(AdvertKind kind) const { return slot(kind).loading; }
    // Real seconds the shown advert has left.
    double secondsLeft() const { return left_; }

private:
    struct Slot {
        bool ready = false;
        bool loading = false;
        double loadLeft = 0;
    };
    Slot& slot(AdvertKind kind) { return slots_[kind == AdvertKind::Rewarded ? 1 : 0]; }
    const Slot& slot(AdvertKind kind) const { return slots_[kind == AdvertKind::Rewarded ? 1 : 0]; }
    void BuildPanel();
    void ShowCountdown();
    void Finish(AdvertOutcome outcome);

    World& world_;
    HouseAdvertSettings settings_;
    std::array<Slot, 2> slots_;
    bool showing_ = false;
    AdvertKind shownKind_ = AdvertKind::Interstitial;
    Ended ended_;
    double left_ = 0;
    int shownSeconds_ = -1;
    size_t nextAdvert_ = 0;
    Ref<Object> panel_;
    Ref<Image> picture_;
    Ref<Text> title_;
    Ref<Text> text_;
    Ref<Text> countdown_;
    Ref<Button> close_;
};

}  // namespace kw
