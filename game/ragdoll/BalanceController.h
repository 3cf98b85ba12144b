#pragma once
// On a body part: any collision of the part asks the controller to get up, which it does only
// while a knock-out waits for its get-up.
#include "engine/core/Reflect.h"

namespace kw {

class PlayerController;

class BalanceController : public Behaviour {
public:
    KW_COMPONENT(BalanceController, Behaviour)

    Ref<PlayerController> controller;

    void OnCollisionEnter(const Collision& collision) override;

    static void Reflect(TypeBuilder<BalanceController>& t);
};

}  // namespace kw
