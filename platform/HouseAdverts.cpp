/*
 * Runs adverts as a small state machine driven by Tick: a slot per kind goes from empty to loading
 * to ready, Show uses up a ready slot and builds the panel, and Finish tears it down, restarts
 * loading and tells the caller. The countdown, the close button and the loss of the panel all end
 * in Finish. Both kinds share one panel, one countdown and one callback, so showing_ holds back a
 * second advert until the first has ended.
 */
#include "platform/HouseAdverts.h"

#include <cmath>
#include <utility>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kw {
namespace {

// With equal anchors `size` is the element's own size; with anchors 0 to 1 it is added to the
// parent's size, so 0 fills the parent and a negative value leaves a margin.
RectTransform& Place(Object& o, vec2 anchorMin, vec2 anchorMax, vec2 pivot, vec2 size, vec2 position) {
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchorMin(anchorMin);
    rt.SetAnchorMax(anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
}

Text& Label(Object& o, const std::string& text, int fontSize, Color color) {
    auto& label = o.AddComponent<Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.alignment = TextAnchor::MiddleCenter;
    label.color = color;
    // Labels let pointers through, so a press on the "X" reaches the close button under it.
    label.raycastTarget = false;
    return label;
}

}  // namespace

std::vector<HouseAdvert> GameAdverts() {
    return {
        {"ui/adverts/meadow.png", "Keyway", "Find the keys, open the gate and run for the goal!"},
        {"ui/adverts/raft.png", "Keyway: River Raft", "Ride the raft over the river without losing a heart."},
        {"ui/adverts/temple.png", "Keyway: Temple Steps", "Six temple courses wait beyond the meadow's eighteen."},
    };
}

HouseAdverts::HouseAdverts(World& world, HouseAdvertSettings settings)
    : world_(world), settings_(std::move(settings)) {}

HouseAdverts::~HouseAdverts() {
    // Destroys a panel still on screen without going through Finish, so the caller's callback is
    // not run.
    if (Object* p = panel_.Get()) world_.Destroy(*p);
}

void HouseAdverts::Load(AdvertKind kind) {
    Slot& s = slot(kind);
    // Refusing to load with an empty list also protects BuildPanel: no slot becomes ready, so its
    // modulo by the list size is never reached with zero.
    if (s.ready || s.loading || settings_.adverts.empty()) return;
    s.loading = true;
    s.loadLeft = settings_.loadSeconds;
}

bool HouseAdverts::IsReady(AdvertKind kind) const { return !showing_ && slot(kind).ready; }

bool HouseAdverts::Show(AdvertKind kind, Ended ended) {
    if (!IsReady(kind)) return false;
    // The slot is emptied at the start of the advert, so a Load of this kind made while the panel
    // is up can already begin the next one.
    slot(kind).ready = false;
    showing_ = true;
    shownKind_ = kind;
    ended_ = std::move(ended);
    left_ = kind == AdvertKind::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
    BuildPanel();
    return true;
}

// Laid out on the 1920x1080 reference canvas: the picture in a frame across the top, the title
// and the line below it, the countdown in the top-left corner and the close button in the
// top-right one.
void HouseAdverts::BuildPanel() {
    // The counter is shared by both kinds and keeps growing; with three adverts it picks 0, 1, 2,
    // 0 and so on.
    const HouseAdvert& advert = settings_.adverts[nextAdvert_++ % settings_.adverts.size()];
    Object& root = world_.CreateObject("HouseAdvert");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().sortingOrder = settings_.sortingOrder;
    world_.KeepAcrossLoads(root);
    panel_ = root;

    // The backdrop takes every pointer, so nothing of the game below can be pressed.
    Object& backdrop = world_.CreateObject("Backdrop", &root.transform());
    Place(backdrop, vec2(0), vec2(1), vec2(0.5f), vec2(0), vec2(0));
    backdrop.AddComponent<Image>().color = Color{0.04f, 0.05f, 0.09f, 1};

    const vec2 top(0.5f, 1);
    Object& frame = world_.CreateObject("Frame", &root.transform());
    Place(frame, top, top, top, vec2(1232, 700), vec2(0, -60));
    auto& border = frame.AddComponent<Image>();
    border.color = Color{0.98f, 0.76f, 0.3f, 1};
    border.raycastTarget = false;
    Object& art = world_.CreateObject("Picture", &frame.transform());
    // The margin of 16 leaves 8 units of the frame's colour on each side. The picture area is 1216
    // x 684, exactly 16:9, so a 16:9 picture fills it.
    Place(art, vec2(0), vec2(1), vec2(0.5f), vec2(-16), vec2(0));
    auto& picture = art.AddComponent<Image>();
    picture.sprite = advert.picture;
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    picture_ = picture;

    Object& title = world_.CreateObject("Title", &root.transform());
    Place(title, top, top, top, vec2(1700, 120), vec2(0, -780));
    title_ = Label(title, advert.title, 92, Color{0.98f, 0.86f, 0.4f, 1});
    Object& line = world_.CreateObject("Text", &root.transform());
    Place(line, top, top, top, vec2(1700, 80), vec2(0, -905));
    text_ = Label(line, advert.text, 46, Color{0.88f, 0.9f, 0.95f, 1});

    Object& count = world_.CreateObject("Countdown", &root.transform());
    Place(count, vec2(0, 1), vec2(0, 1), vec2(0, 1), vec2(120, 120), vec2(40, -40));
    auto& ring = count.AddComponent<Image>();
    ring.sprite = "ui/ring.png";
    ring.raycastTarget = false;
    Object& seconds = world_.CreateObject("Seconds", &count.transform());
    Place(seconds, vec2(0), vec2(1), vec2(0.5f), vec2(0), vec2(0));
    countdown_ = Label(seconds, "", 64, Color{1, 1, 1, 1});
    // No real count equals -1, so the call below writes the new, still empty label even if the
    // last advert stopped on the same number. countdown_ has to be set before that call.
    shownSeconds_ = -1;
    ShowCountdown();

    Object& closeObject = world_.CreateObject("Close", &root.transform());
    Place(closeObject, vec2(1), vec2(1), vec2(1), vec2(120, 120), vec2(-40, -40));
    closeObject.AddComponent<Image>().sprite = "ui/disc.png";
    auto& button = closeObject.AddComponent<Button>();
    button.onClick.AddListener([this] {
        // A press that arrives after the advert has ended is ignored, so Finish does not run a
        // second time for it.
        if (showing_) Finish(AdvertOutcome::Skipped);
    });
    close_ = button;
    Object& cross = world_.CreateObject("Label", &closeObject.transform());
    Place(cross, vec2(0), vec2(1), vec2(0.5f), vec2(0), vec2(0));
    Label(cross, "X", 72, Color{0.1f, 0.1f, 0.1f, 1});
}

// Whole seconds left, rounded up: "5" for the first second, "1" for the last.
void HouseAdverts::ShowCountdown() {
    // The small offset keeps rounding noise from showing a second too many: 4.2 left gives 5,
    // while 4.0000005 gives 4 and not 5.
    int seconds = int(std::ceil(left_ - 1e-6));
    if (seconds < 0) seconds = 0;
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    if (Text* t = countdown_.Get()) t->text = std::to_string(seconds);
}

void HouseAdverts::Tick(const Time& time) {
    const double dt = time.unscaledDeltaTime();
    // Slots are advanced before the panel is looked at, so the other kind goes on loading during
    // an advert. A load started by Finish further down gets its full time, as this loop has
    // already run.
    for (Slot& s : slots_) {
        if (!s.loading) continue;
        s.loadLeft -= dt;
        if (s.loadLeft <= 1e-6) {
            s.loading = false;
            s.ready = true;
        }
    }
    if (!showing_) return;
    // Tested before the countdown, so an advert whose panel was destroyed from outside ends as
    // skipped even if its time would run out in this very tick.
    if (!panel_ || panel_->IsDestroying()) {
        Finish(AdvertOutcome::Skipped);
        return;
    }
    left_ -= dt;
    if (left_ <= 1e-6) {
        left_ = 0;
        ShowCountdown();
        Finish(AdvertOutcome::Completed);
        return;
    }
    ShowCountdown();
}

void HouseAdverts::Finish(AdvertOutcome outcome) {
    const AdvertKind kind = shownKind_;
    // Cleared before the callback runs, so that code may already call Show again; it succeeds if
    // the other kind is ready.
    showing_ = false;
    if (Object* p = panel_.Get(); p && !p->IsDestroying()) world_.Destroy(*p);
    panel_ = nullptr;
    picture_ = nullptr;
    title_ = nullptr;
    text_ = nullptr;
    countdown_ = nullptr;
    close_ = nullptr;
    Load(kind);  // keep one of this kind in stock
    // The callback is moved out first and called last. If it starts a new advert, the callback
    // stored by that Show stays in ended_ and is not wiped here.
    if (Ended ended = std::exchange(ended_, nullptr)) ended(outcome);
}

}  // namespace kw
