/*
 * Moves a selection among the on-screen selectables by keys and draws a frame around it. Update
 * turns the axes into at most one step, stops there if the keys are claimed, and otherwise applies
 * Tab, a step or submit to the selection. The selection itself lives in the event system, so
 * pointers and keys share it. The list of reachable elements holds raw pointers and is rebuilt in
 * Update before Toward or Neighbour reads it.
 */
#include "engine/ui/Navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace kw {

namespace {

// The element's rectangle on the screen (pixels); false off a screen-space canvas.
bool ScreenRect(const Selectable& element, Rect& out) {
    const RectTransform* rect = element.GetComponent<RectTransform>();
    const Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    if (!canvas || !canvas->isScreenSpace()) return false;
    // The corners of a turned element give its upright bounding box, so the size can exceed the
    // element's own.
    vec2 lo(INFINITY), hi(-INFINITY);
    for (const vec3& corner : rect->GetWorldCorners()) {
        lo = glm::min(lo, vec2(corner));
        hi = glm::max(hi, vec2(corner));
    }
    out = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return std::isfinite(out.width) && std::isfinite(out.height);
}

vec2 Centre(const Selectable& element) {
    Rect r;
    return ScreenRect(element, r) ? r.center() : vec2(0);
}

}  // namespace

Navigation::Navigation(World& world, EventSystem& events, InputState& input)
    : world_(world), events_(events), input_(input) {
    reachable_.reserve(64);
    all_.reserve(64);
    world_.SetService<Navigation>(this);
}

Navigation::~Navigation() {
    // A navigation created later for the same world may have taken the slot; it must stay
    // registered.
    if (world_.service<Navigation>() == this) world_.SetService<Navigation>(nullptr);
}

Navigation* Navigation::Of(const World& world) { return world.service<Navigation>(); }

// ---------------------------------------------------------------- claims

void Navigation::ClaimKeys(Behaviour& owner, bool claim) {
    // An owner holds at most one claim: claiming twice adds nothing, and one release ends it.
    auto it = std::find_if(claims_.begin(), claims_.end(), [&](const Ref<Behaviour>& r) { return r.Get() == &owner; });
    if (claim && it == claims_.end()) claims_.emplace_back(&owner);
    if (!claim && it != claims_.end()) claims_.erase(it);
}

bool Navigation::keysClaimed() const {
    // An entry whose owner is gone tests false, so it no longer blocks the keys.
    return std::any_of(claims_.begin(), claims_.end(), [](const Ref<Behaviour>& r) { return bool(r); });
}

// ---------------------------------------------------------------- reaching elements

bool Navigation::Reachable(const Selectable& element) const {
    // The hit test runs last, after the cheaper checks have ruled out what they can.
    if (!element.IsInteractable()) return false;
    Rect r;
    if (!ScreenRect(element, r) || r.width < 1 || r.height < 1) return false;
    const vec2 centre = r.center(), screen = input_.screenSize();
    if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) return false;
    Object* hit = events_.RaycastUi(centre);
    // A press on a label or picture inside the element counts as a hit on the element, hence the
    // test for a child rather than for equality.
    return hit && hit->transform().IsChildOf(element.transform());
}

void Navigation::CollectReachable() {
    all_.clear();
    reachable_.clear();
    world_.FindAll(all_);
    for (Selectable* s : all_)
        if (Reachable(*s)) reachable_.push_back(s);
}

Selectable* Navigation::Selected() const {
    Object* selected = events_.currentSelected();
    return selected ? selected->GetComponent<Selectable>() : nullptr;
}

Selectable* Navigation::focused() const {
    // The flags are tested first, which spares the hit test in Reachable while no focus can show.
    Selectable* s = focusShown_ && !keysClaimed() ? Selected() : nullptr;
    return s && Reachable(*s) ? s : nullptr;
}

void Navigation::Select(Selectable* element) { events_.SetSelected(element ? &element->object() : nullptr); }

// The nearest element in the direction, preferring those in line: the best of dot(d, v) / |v|^2
// over the offsets v to the others' centres that point along d.
Selectable* Navigation::Toward(const Selectable& from, vec2 direction) const {
    const vec2 origin = Centre(from);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : reachable_) {
        if (s == &from) continue;
        const vec2 v = Centre(*s) - origin;
        const float along = glm::dot(v, direction), length2 = glm::dot(v, v);
        // Skips what lies behind or exactly sideways, and keeps a shared centre from dividing by
        // zero.
        if (along <= 0 || length2 <= 0) continue;
        // Going right, an offset of (100, 0) scores 100 / 10000 = 0.01 and (60, 60) scores 60 /
        // 7200 = 0.0083, so the element in line wins although the other is nearer.
        const float score = along / length2;
        // Strictly greater, so on a tie the earlier element in the list stays.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

Selectable* Navigation::Neighbour(const Selectable* from, int offset) const {
    if (reachable_.empty()) return nullptr;
    const int count = int(reachable_.size());
    auto it = std::find(reachable_.begin(), reachable_.end(), from);
    // For an element not in the list, -1 makes a step of +1 land on the first entry, and 0 makes a
    // step of -1 wrap to the last.
    int index = it == reachable_.end() ? (offset > 0 ? -1 : 0) : int(it - reachable_.begin());
    // The remainder of a negative number is negative in C++, so count is added before the second
    // one: with 3 entries, index 0 and offset -1 give (-1 + 3) % 3 = 2.
    return reachable_[size_t(((index + offset) % count + count) % count)];
}

// A slider takes the steps along its own direction.
bool Navigation::Slide(Selectable& element, Step step) const {
    auto* slider = dynamic_cast<Slider*>(&element);
    if (!slider) return false;
    int sign = 0;
    switch (slider->direction) {
        case SliderDirection::LeftToRight: sign = step == Step::Right ? 1 : step == Step::Left ? -1 : 0; break;
        case SliderDirection::RightToLeft: sign = step == Step::Left ? 1 : step == Step::Right ? -1 : 0; break;
        case SliderDirection::BottomToTop: sign = step == Step::Up ? 1 : step == Step::Down ? -1 : 0; break;
        case SliderDirection::TopToBottom: sign = step == Step::Down ? 1 : step == Step::Up ? -1 : 0; break;
    }
    // A step across the slider is left to the caller, which then moves the focus instead.
    if (sign == 0) return false;
    // A range of 0 to 5 without whole numbers moves by 0.5.
    const float stride = slider->wholeNumbers() ? 1.0f : (slider->maxValue() - slider->minValue()) / 10;
    slider->SetValue(slider->value() + float(sign) * stride);
    // True whatever the value did, so a step along the slider's direction does not move the focus
    // off it, even at an end.
    return true;
}

void Navigation::Submit(Selectable& element) const {
    // Other selectables, sliders included, ignore submit.
    if (auto* button = dynamic_cast<Button*>(&element)) button->Press();
}

// ---------------------------------------------------------------- keys

bool Navigation::AnyDown(const std::vector<std::string>& keys) const {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return input_.GetKeyDown(k); });
}

// The direction held now, once on its press and again at the repeat rate while it stays held.
Navigation::Step Navigation::ReadStep() {
    const float x = input_.GetAxisRaw("Horizontal"), y = input_.GetAxisRaw("Vertical");
    Step now = Step::None;
    if (std::abs(x) >= kAxisThreshold || std::abs(y) >= kAxisThreshold) {
        // The stronger axis decides and a tie goes to the horizontal one: (0.7, 0.7) reads as
        // Right.
        if (std::abs(x) >= std::abs(y))
            now = x > 0 ? Step::Right : Step::Left;
        else
            now = y > 0 ? Step::Up : Step::Down;
    }
    // Any change acts at once and restarts the delay, also from one direction straight to another.
    // A release comes through here too and returns None.
    if (now != held_) {
        held_ = now;
        heldFor_ = 0;
        nextRepeat_ = kRepeatDelay;
        return now;
    }
    if (now == Step::None) return now;
    heldFor_ += world_.time().unscaledDeltaTime();
    if (heldFor_ < nextRepeat_) return Step::None;
    // Advances from the due time, not from the time reached, so late frames do not slow the
    // average rate: repeats fall due at 0.4, 0.52 and 0.64 s. One call returns at most one step.
    nextRepeat_ += kRepeatInterval;
    return now;
}

void Navigation::Update() {
    backPressed_ = false;
    // Read before the claim check so that held_ keeps following the axes during play; otherwise a
    // direction still held when the claim ends would look like a new press.
    const Step step = ReadStep();
    if (keysClaimed()) {
        nextRepeat_ = INFINITY;  // a direction held for play does not start moving the focus later
        PlaceFrame(nullptr);
        return;
    }
    backPressed_ = AnyDown(backKeys);

    // A finger or a mouse button takes over from the keys.
    bool pointerDown = false;
    for (const Touch& t : input_.touches()) pointerDown |= t.phase == TouchPhase::Began;
    for (int b = 0; b < 3; ++b) pointerDown |= input_.GetMouseButtonDown(b);
    if (pointerDown) focusShown_ = false;

    const bool tab = input_.GetKeyDown("Tab");
    const bool submit = AnyDown(submitKeys);
    const bool key = step != Step::None || tab || submit;
    Selectable* selected = Selected();
    const bool selectionReachable = selected && Reachable(*selected);

    // With no key pressed and the selection still fine, the search through the world and its hit
    // tests are skipped.
    if (key || (focusShown_ && !selectionReachable)) {
        CollectReachable();
        // With nothing reachable this becomes nullptr, and the selection is cleared below.
        if (!selectionReachable) selected = reachable_.empty() ? nullptr : reachable_.front();
        // focusShown_ still has its value from before this key, which is why a key that reveals
        // the focus does not also move or press. Setting it must stay below this block.
        if (key && focusShown_ && selectionReachable) {
            if (tab) {
                const bool back = input_.GetKey("LeftShift") || input_.GetKey("RightShift");
                selected = Neighbour(selected, back ? -1 : 1);
            } else if (step != Step::None && !Slide(*selected, step)) {
                // Indexed by Step, so the entries must keep the order None, Left, Right, Up, Down.
                static constexpr vec2 kDirections[] = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
                // With no element that way the selection stays where it is.
                if (Selectable* next = Toward(*selected, kDirections[int(step)])) selected = next;
            } else if (submit) {
                Submit(*selected);
            }
        }
        if (key) focusShown_ = true;
        if (selected != Selected()) Select(selected);
    }
    // Asks again rather than reusing the local selection, since the code above may have changed
    // what is selected or reachable.
    PlaceFrame(focused());
}

// ---------------------------------------------------------------- the focus frame

Object& Navigation::MakeFrame(Object& parent) {
    Object& frame = world_.CreateObject("Focus", &parent.transform());
    auto& rect = frame.AddComponent<RectTransform>();
    rect.SetAnchorMin(vec2(0));
    rect.SetAnchorMax(vec2(1));
    // The anchors span the parent, so this is added to its size: an element of 200 by 50 with a
    // margin of 8 gets a frame of 216 by 66. Margin, thickness and colour are read here, when the
    // frame is built.
    rect.SetSizeDelta(vec2(2 * focusMargin));
    // Bottom, top, left, right: each bar spans one edge of the frame.
    const vec2 anchorsMin[] = {{0, 0}, {0, 1}, {0, 0}, {1, 0}};
    const vec2 anchorsMax[] = {{1, 0}, {1, 1}, {0, 1}, {1, 1}};
    // A zero means no addition to the stretched length; the other number is the bar's thickness.
    const vec2 sizes[] = {{0, focusThickness}, {0, focusThickness}, {focusThickness, 0}, {focusThickness, 0}};
    // Each pivot sits on the bar's outer edge, so thickness grows inward from the frame's edge.
    const vec2 pivots[] = {{0.5f, 0}, {0.5f, 1}, {0, 0.5f}, {1, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        Object& bar = world_.CreateObject("Bar", &frame.transform());
        auto& r = bar.AddComponent<RectTransform>();
        r.SetAnchorMin(anchorsMin[i]);
        r.SetAnchorMax(anchorsMax[i]);
        r.SetPivot(pivots[i]);
        r.SetSizeDelta(sizes[i]);
        r.SetAnchoredPosition(vec2(0));
        auto& image = bar.AddComponent<Image>();
        image.color = focusColor;
        // A bar that took hits could cover a neighbour's centre and make Reachable reject that
        // neighbour.
        image.raycastTarget = false;
    }
    return frame;
}

void Navigation::PlaceFrame(Selectable* element) {
    // One frame is reused for whichever element has the focus; a new one is built if the reference
    // has come back empty.
    Object* frame = frame_.Get();
    if (!element) {
        if (frame && frame->activeSelf()) frame->SetActive(false);
        return;
    }
    if (!frame) {
        frame = &MakeFrame(element->object());
        frame_ = frame;
    } else if (frame->transform().parent() != &element->transform()) {
        Transform& t = frame->transform();
        t.SetParent(&element->transform(), false);
        // Clears any turn, scale or offset so that the frame sits squarely on its new parent.
        t.SetLocalRotation(kIdentity);
        t.SetLocalScale(vec3(1));
        if (auto* rect = frame->GetComponent<RectTransform>()) rect->SetAnchoredPosition(vec2(0));
    }
    if (!frame->activeSelf()) frame->SetActive(true);
}

Object* Navigation::focusFrame() const {
    Object* frame = frame_.Get();
    // The frame's own flag can be set while a parent is inactive, so the whole chain is checked.
    return frame && frame->activeInHierarchy() ? frame : nullptr;
}

}  // namespace kw
