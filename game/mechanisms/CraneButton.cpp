/*
 * A post that does one of two jobs, chosen by isBlueContainer: reversing the crane's container
 * through a click listener, or opening a door when the switchboard's interaction press is seen.
 * After setup, each physics step tests the character's reach and shows or hides the matching
 * on-screen button. mobileButtonOpen remembers that this post showed it, so a post hides only a
 * button it showed itself.
 */
#include "game/mechanisms/CraneButton.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/controls/ControlSetup.h"

namespace kw {

void CraneButton::Reflect(TypeBuilder<CraneButton>& t) {
    t.Field("blueContainer", &CraneButton::blueContainer)
        .Field("audioSource", &CraneButton::audioSource)
        .Field("player", &CraneButton::player)
        .Field("UserDistance", &CraneButton::UserDistance)
        .Field("mobileButtonOpen", &CraneButton::mobileButtonOpen)
        .Field("door", &CraneButton::door)
        .Field("start", &CraneButton::start)
        .Field("isBlueContainer", &CraneButton::isBlueContainer)
        .Field("button", &CraneButton::button)
        .Method("CraneButtonVoid", &CraneButton::CraneButtonVoid);
}

void CraneButton::CraneButtonVoid() {
    if (CraneAnimation* container = blueContainer.Get())
        container->Play();
    else
        ReportMissing(*this, "blueContainer", "the crane button moves nothing");
}

void CraneButton::Start() {
    // Only the reference that the post's own mode uses is required; the other may stay empty.
    if (isBlueContainer && !blueContainer) ReportMissing(*this, "blueContainer", "the crane button moves nothing");
    if (!isBlueContainer && !door) ReportMissing(*this, "door", "the post opens nothing");
    StartRoutine(SetUp());
}

Routine CraneButton::SetUp() {
    co_await EndOfFrame();
    player = PlayerCharacter();
    // Opens the gate in FixedUpdate, which returns early until the first frame has ended.
    start = true;
}

// Gives the plain UserDistance, without the hide margin that the door mode adds for its second
// test.
bool CraneButton::ReachSphere(vec3& centre, float& radius) const {
    centre = transform().position();
    radius = UserDistance;
    return true;
}

// A character that was not there at the end of the first frame (or was replaced) is taken when it is.
void CraneButton::FixedUpdate() {
    if (!start) return;
    if (!ControlSetup::setup) return ReportMissing(*this, "ControlSetup.setup", "the post shows no button");
    bool inReach = InReach(transform(), player, UserDistance);
    if (isBlueContainer)
        ContainerCheck(inReach);
    else
        DoorCheck(inReach, InReach(transform(), player, UserDistance + kHideMargin));
}

void CraneButton::ContainerCheck(bool inReach) {
    Object* craneButton = ControlSetup::setup->InteractionCraneButton.Get();
    if (!craneButton) return ReportMissing(*this, "ControlSetup.setup.InteractionCraneButton", "the post shows no button");
    // The flag makes this act on changes only, so the button is shown and wired once per visit
    // instead of on every physics step.
    if (inReach && !mobileButtonOpen) {
        mobileButtonOpen = true;
        craneButton->SetActive(true);
        WireCraneButton(*craneButton);
    } else if (!inReach && mobileButtonOpen) {
        mobileButtonOpen = false;
        craneButton->SetActive(false);
    }
}

// Runs on each showing because the button is one object that any container post may wire: the
// click then belongs to the post that showed it last. Clearing first also keeps repeated visits
// from stacking listeners; two of them would reverse the container twice and cancel out.
void CraneButton::WireCraneButton(Object& craneButton) {
    if (!button) button = craneButton.GetComponent<Button>();
    Button* b = button.Get();
    if (!b) return ReportMissing(*this, "ControlSetup.setup.InteractionCraneButton's Button", "its clicks move nothing");
    b->onClick.RemoveAllListeners();  // those added at run time; the scene's wired calls stay
    // Captures a reference instead of `this`, so a click that comes after the post is destroyed
    // does nothing.
    b->onClick.AddListener([post = Ref<CraneButton>(this)] {
        if (CraneButton* p = post.Get()) p->CraneButtonVoid();
    });
}

void CraneButton::DoorCheck(bool inReach, bool nearReach) {
    ControlSetup& setup = *ControlSetup::setup;
    Object* interaction = setup.InteractionButton.Get();
    if (!interaction) return ReportMissing(*this, "ControlSetup.setup.InteractionButton", "the post shows no button");
    if (inReach) {
        if (!mobileButtonOpen) {
            mobileButtonOpen = true;
            interaction->SetActive(true);
        }
        // Read only while the character is in reach; from farther away the press is left untouched
        // for whoever else reads it.
        if (setup.InteractionButtonDown) {
            OnlyFrontOpenDoor* leaf = door.Get();
            // A door already ordered open is left alone, so its sound is not started again by
            // another press.
            if (leaf && !leaf->open) {
                leaf->open = true;
                if (AudioSource* sound = audioSource.Get())
                    sound->Play();
                else
                    ReportMissing(*this, "audioSource", "the door opens without a sound");
            }
            // Consumed even when the door is already open or not set, so that one press is not
            // acted on again in the next step.
            setup.InteractionButtonDown = false;
        }
    } else if (nearReach && mobileButtonOpen) {
        mobileButtonOpen = false;
        interaction->SetActive(false);
    }
}

}  // namespace kw
