#pragma once
// Taking and letting go of a capstan's bar. Once the player character is known (read at the end of
// the first frame), each frame: a press in reach of this object (touch button or E) takes the
// nearest of the four bars, or lets go of the one held, and is acted on in the same frame; while a
// bar is held, the character is drawn to it (its own height kept) and turned to face along it,
// from the frame after the press on. The movement controller's CapstartConnect follows the hold.
//
// Each bar faces the way a push turns the capstan (for a rotor turning its yaw up, a bar at
// local (0, 0, r) faces +x): the character is turned to face along it and walks that way. Its
// walk never takes it further from its bar than the last pull left it.
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class PlayerCapstar : public Behaviour, public ReachDevice {
public:
    KW_COMPONENT(PlayerCapstar, Behaviour)

    static constexpr int kBars = 4;  // entries 0 to 3 of f are the bars

    std::vector<Ref<Transform>> f;  // the four bars
    Ref<Transform> player;          // the player character, read at the end of the first frame
    bool key = false;               // a take-or-release press is pending
    bool playerconnect = false;     // the character holds a bar
    Ref<Transform> lastF;           // the bar held
    float posSpeed = 2;             // rate at which the character is drawn to its bar
    float UserDistance = 1;         // reach radius around this object
    bool isMobile = true;           // touch controls (true) or the key E (false)
    bool mobileButtonOpen = false;  // this capstan has shown the interaction button
    bool start = false;             // setup finished

    // The first of the bars 0..3 nearest to a point (the first of equal distances); -1 when fewer
    // than four bars are set.
    int NearestBar(vec3 point) const;
    // For keyway --check: fewer than four bars, and bars beyond the reach (the character could
    // not let go there).
    void CheckWarnings(std::vector<std::string>& warnings) const;

    void Start() override;
    void Update() override;
    void OnEnable() override { ListReach(world(), true); }
    // A capstan switched off (its level left) lets go of the character, which would otherwise
    // stay held to a forward push.
    void OnDisable() override;
    bool ReachSphere(vec3& centre, float& radius) const override;

    static void Reflect(TypeBuilder<PlayerCapstar>& t);

private:
    Routine SetUp();
    // Takes hold of the nearest bar, or lets go of the one held.
    void TakeOrRelease();
    // One frame's draw of the character toward the bar held.
    void Pull(float dt);
    void Connect(bool connected);

    bool ready_ = false;  // the bars are set
    vec3 left_{0};        // where the take or the last pull left the character
};

}  // namespace kw
