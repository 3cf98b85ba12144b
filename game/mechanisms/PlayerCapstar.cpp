/*
 * Lets the player character take hold of a capstan bar and keeps it there. Start checks the bars
 * and launches SetUp, which looks up the character; Update does nothing until both ready_ and
 * `start` are set. From then on a press sets `key`, which TakeOrRelease answers in the same call,
 * and in frames without a press Pull draws a holding character toward `lastF`. left_ ties the
 * frames together: the take and each pull write it, and the next pull measures against it.
 */
#include "game/mechanisms/PlayerCapstar.h"

#include <cstdio>
#include <string>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/character/ThirdPersonController.h"
#include "game/controls/ControlSetup.h"

namespace kw {

namespace {
// Length across the floor.
float Across(vec3 v) { return glm::length(vec2(v.x, v.z)); }
}  // namespace

void PlayerCapstar::Reflect(TypeBuilder<PlayerCapstar>& t) {
    t.Field("f", &PlayerCapstar::f)
        .Field("player", &PlayerCapstar::player)
        .Field("key", &PlayerCapstar::key)
        .Field("playerconnect", &PlayerCapstar::playerconnect)
        .Field("lastF", &PlayerCapstar::lastF)
        .Field("posSpeed", &PlayerCapstar::posSpeed)
        .Field("UserDistance", &PlayerCapstar::UserDistance)
        .Field("isMobile", &PlayerCapstar::isMobile)
        .Field("mobileButtonOpen", &PlayerCapstar::mobileButtonOpen)
        .Field("start", &PlayerCapstar::start)
        .Warnings(&PlayerCapstar::CheckWarnings);
}

void PlayerCapstar::CheckWarnings(std::vector<std::string>& warnings) const {
    int set = 0;
    // Entries past the fourth are neither counted nor used, so a longer list passes as long as its
    // first four are set.
    for (int i = 0; i < int(f.size()) && i < kBars; ++i) set += bool(f[i]);
    if (set < kBars) {
        warnings.push_back("f sets " + std::to_string(set) +
                           " of the four bars (entries 0 to 3); the capstan does nothing");
        return;
    }
    int farthest = 0;
    float away = 0;
    // The return above guarantees four set bars, so f[i] can be dereferenced here. Only the
    // farthest bar is reported: with UserDistance 1 and bars at 0.8, 1.2, 1.5 and 1.2, the warning
    // names f[2] at 1.50.
    for (int i = 0; i < kBars; ++i) {
        const float d = glm::distance(transform().position(), f[i]->position());
        if (d > away) farthest = i, away = d;
    }
    if (away <= UserDistance) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "f[%d] is %.2f from the capstan, beyond UserDistance %g: a character held there cannot let go",
                  farthest, away, UserDistance);
    warnings.push_back(text);
}

int PlayerCapstar::NearestBar(vec3 point) const {
    if (int(f.size()) < kBars) return -1;
    int nearest = -1;
    float best = 0;
    for (int i = 0; i < kBars; ++i) {
        const Transform* bar = f[i].Get();
        // One missing bar fails the whole search instead of being skipped; TakeOrRelease reports
        // the -1 and takes nothing.
        if (!bar) return -1;
        const float d = glm::distance(point, bar->position());
        if (nearest < 0 || d < best) {  // strictly nearer: the first of equal distances stays
            nearest = i;
            best = d;
        }
    }
    return nearest;
}

void PlayerCapstar::Start() {
    ready_ = true;
    if (int(f.size()) < kBars) {
        ReportMisconfigured(*this, "f has " + std::to_string(f.size()) +
                                       " entries; the capstan needs its four bars (entries 0 to 3) and does nothing");
        ready_ = false;
    } else {
        // The loop goes on after a missing bar so that each one gets its own report.
        for (int i = 0; i < kBars; ++i) {
            if (f[i]) continue;
            ReportMissing(*this, "f[" + std::to_string(i) + "]", "the capstan does nothing");
            ready_ = false;
        }
    }
    // Runs even when bars are missing; ready_ still keeps Update idle in that case.
    StartRoutine(SetUp());
}

Routine PlayerCapstar::SetUp() {
    co_await EndOfFrame();
    player = PlayerCharacter();
    start = true;
}

void PlayerCapstar::OnDisable() {
    ListReach(world(), false);
    // Only a capstan that is being held clears the controller's flag, so switching off an idle one
    // does not end a hold on another.
    if (playerconnect) Connect(false);
}

bool PlayerCapstar::ReachSphere(vec3& centre, float& radius) const {
    centre = transform().position();
    radius = UserDistance;
    return true;
}

void PlayerCapstar::Update() {
    if (!start || !ready_) return;
    const bool inReach = InReach(transform(), player, UserDistance);
    const Press press = CheckInteraction(inReach, isMobile, mobileButtonOpen, InteractionButton(), nullptr, nullptr,
                                         KeyWentDown(world()));
    if (press != Press::None && !key) key = true;
    if (key) {
        TakeOrRelease();
        key = false;
        // Uses up the touch press. Left set, it could be read again on the next frame and let go
        // of the bar just taken.
        if (ControlSetup* board = ControlSetup::setup.Get()) board->InteractionButtonDown = false;
        return;  // the pull starts on the next frame
    }
    if (playerconnect) Pull(world().time().deltaTime());
}

void PlayerCapstar::TakeOrRelease() {
    // Letting go comes before the character is looked up, so the hold ends even when the character
    // no longer exists.
    if (playerconnect) return Connect(false);
    const Transform* character = player.Get();
    if (!character) return;
    const int nearest = NearestBar(character->position());
    if (nearest < 0) return ReportMisconfigured(*this, "a bar of f is gone; the capstan cannot be taken");
    lastF = f[nearest];
    // Starts the limit used by Pull at the character's present distance from the bar; a value left
    // from an earlier hold would give a wrong limit on the first pull.
    left_ = character->position();
    Connect(true);
}

void PlayerCapstar::Connect(bool connected) {
    // The hold is recorded whether or not a controller is found, so without one the character is
    // still drawn to the bar.
    playerconnect = connected;
    Transform* character = player.Get();
    ThirdPersonController* controller = character ? character->object().GetComponent<ThirdPersonController>() : nullptr;
    if (controller)
        controller->CapstartConnect = connected;
    else if (connected)  // letting go of a character that is gone (the run ends) has nothing to undo
        ReportMissing(*this, "player's ThirdPersonController", "the character's walk is not held to a forward push");
}

void PlayerCapstar::Pull(float dt) {
    Transform* character = player.Get();
    const Transform* bar = lastF.Get();
    if (!character || !bar) return;
    const vec3 at = character->position();
    // The target takes the character's own height, so the pull and the distances below are purely
    // horizontal.
    const vec3 target(bar->position().x, at.y, bar->position().z);
    // The character's own walk (or anything else that moved it since) takes it no further from its
    // bar than the last pull left it: pushing a capstan that stands still, or turns slower than the
    // walk, it stays at its bar instead of walking on past it.
    const float before = Across(left_ - target), now = Across(at - target);
    // Scales the offset from the bar back to its earlier length but keeps its direction. If the
    // last pull left 0.5 and the walk made it 0.8, the offset is multiplied by 0.625 and is 0.5
    // again. The division is safe from zero because `now` is greater than `before`, which is a
    // length.
    const vec3 position = now > before ? target + (at - target) * (before / now) : at;
    // A share of the remaining way, not a fixed step: at posSpeed 2 and 0.02 s it is 0.04, so 0.5
    // shrinks to 0.48. The clamp stops a long frame from carrying the character past the bar.
    const float t = Clamp01(dt * posSpeed);
    character->SetPosition(position + (target - position) * t);
    character->SetRotation(Nlerp(character->rotation(), bar->rotation(), t));
    // Stored after the move, so whatever shifts the character before the next pull shows up as a
    // difference from this point.
    left_ = character->position();
}

}  // namespace kw
