#pragma once
// The course-finale volume (tagged "End2"): names where the character stands and where the camera
// looks during the finale (read by oyunKontrol), and raises its flag up the pole once the player
// enters; when the flag is near the top the game-complete panel glides in.
#include "engine/core/Reflect.h"

namespace kw {

class GameCompMenu;

class EndEvent : public Behaviour {
public:
    KW_COMPONENT(EndEvent, Behaviour)

    static constexpr float kClimbRate = 0.75f;     // fraction of the remaining way per second
    static constexpr float kOpenDistance = 0.25f;  // from the top, where the panel opens
    static constexpr vec3 kFlagTop{0, 1.8f, 0};    // local position the flag eases toward

    Ref<Transform> flag;             // the flag that climbs; without it this finale is off
    bool anim = false;               // the flag is climbing
    Ref<Transform> endCameraTArget;  // where the camera target glides for the finale
    Ref<Transform> endCharPos;       // where the character stands for the finale
    Ref<GameCompMenu> gameCompMenu;  // the game-complete panel

    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<EndEvent>& t);
};

}  // namespace kw
