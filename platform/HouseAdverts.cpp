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

RectTransform& Place(Object& o, vec2 anchorMin, vec2 anchorMax, vec2 pivot, vec2 size, vec2 position) {
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchorMin(anchorMin);
    rt.SetAnchorMax(anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
}

}  // namespace

HouseAdverts::HouseAdverts(World& world, HouseAdvertSettings settings) : world_(world), settings_(std::move(settings)) {}

HouseAdverts::~HouseAdverts() {
    if (Object* p = panel_.Get()) world_.Destroy(*p);
}

void HouseAdverts::Load(AdvertKind kind) {
    Slot& s = slot(kind);
    if (s.ready || s.loading) return;
    s.loading = true;
    s.loadLeft = settings_.loadSeconds;
}

bool HouseAdverts::IsReady(AdvertKind kind) const { return !showing_ && slot(kind).ready; }

bool HouseAdverts::Show(AdvertKind kind, Ended ended) {
    if (!IsReady(kind)) return false;
    slot(kind).ready = false;
    showing_ = true;
    shownKind_ = kind;
    ended_ = std::move(ended);
    left_ = kind == AdvertKind::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
    BuildPanel();
    return true;
}

void HouseAdverts::BuildPanel() {
    Object& root = world_.CreateObject("HouseAdvert");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().sortingOrder = settings_.sortingOrder;
    world_.KeepAcrossLoads(root);
    panel_ = root;

    // The backdrop takes every pointer, so nothing of the game below can be pressed.
    Object& backdrop = world_.CreateObject("Backdrop", &root.transform());
    Place(backdrop, vec2(0), vec2(1), vec2(0.5f), vec2(0), vec2(0));
    backdrop.AddComponent<Image>().color = Color{0.05f, 0.05f, 0.08f, 1};

    Object& art = world_.CreateObject("Artwork", &root.transform());
    Place(art, vec2(0.1f), vec2(0.9f), vec2(0.5f), vec2(0), vec2(0));
    auto& picture = art.AddComponent<Image>();
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    if (!settings_.artwork.empty()) {
        picture.sprite = settings_.artwork[nextArtwork_ % settings_.artwork.size()];
        ++nextArtwork_;
    } else {
        picture.color = Color{0.2f, 0.2f, 0.3f, 1};
    }

    Object& count = world_.CreateObject("Countdown", &root.transform());
    Place(count, vec2(0, 1), vec2(0, 1), vec2(0, 1), vec2(200, 100), vec2(40, -40));
    auto& text = count.AddComponent<Text>();
    text.fontSize = 64;
    text.alignment = TextAnchor::MiddleLeft;
    text.raycastTarget = false;
    countdown_ = text;
    shownSeconds_ = -1;
    ShowCountdown();

    Object& closeObject = world_.CreateObject("Close", &root.transform());
    Place(closeObject, vec2(1), vec2(1), vec2(1), vec2(120, 120), vec2(-40, -40));
    closeObject.AddComponent<Image>().color = Color{0.9f, 0.9f, 0.9f, 1};
    auto& button = closeObject.AddComponent<Button>();
    button.onClick.AddListener([this] {
        if (showing_) Finish(AdvertOutcome::Skipped);
    });
    close_ = button;
    Object& cross = world_.CreateObject("Label", &closeObject.transform());
    Place(cross, vec2(0), vec2(1), vec2(0.5f), vec2(0), vec2(0));
    auto& label = cross.AddComponent<Text>();
    label.text = "X";
    label.fontSize = 72;
    label.alignment = TextAnchor::MiddleCenter;
    label.color = Color{0.1f, 0.1f, 0.1f, 1};
    label.raycastTarget = false;
}

// Whole seconds left, rounded up: "5" for the first second, "1" for the last.
void HouseAdverts::ShowCountdown() {
    int seconds = int(std::ceil(left_ - 1e-6));
    if (seconds < 0) seconds = 0;
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    if (Text* t = countdown_.Get()) t->text = std::to_string(seconds);
}

void HouseAdverts::Tick(const Time& time) {
    const double dt = time.unscaledDeltaTime();
    for (Slot& s : slots_) {
        if (!s.loading) continue;
        s.loadLeft -= dt;
        if (s.loadLeft <= 1e-6) {
            s.loading = false;
            s.ready = true;
        }
    }
    if (!showing_) return;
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
    showing_ = false;
    if (Object* p = panel_.Get(); p && !p->IsDestroying()) world_.Destroy(*p);
    panel_ = nullptr;
    countdown_ = nullptr;
    close_ = nullptr;
    Load(kind);  // keep one of this kind in stock
    if (Ended ended = std::exchange(ended_, nullptr)) ended(outcome);
}

}  // namespace kw
