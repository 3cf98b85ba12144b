#pragma once
// The game-complete panel of the course finale. It starts off screen and, once `open` is set,
// glides to its parent's origin on the real clock. Two buttons open the store pages of two
// cross-promoted apps.
#include <string>

#include "engine/core/Reflect.h"

namespace kw {

class GameCompMenu : public Behaviour {
public:
    KW_COMPONENT(GameCompMenu, Behaviour)
    static void Reflect(TypeBuilder<GameCompMenu>& t);

    static constexpr float kGlideRate = 3.5f;  // fraction of the remaining way per real second

    bool open = true;        // the panel glides in while set
    std::string tryNow1Url;  // store page of the first cross-promoted app
    std::string tryNow2Url;  // store page of the second cross-promoted app

    void Update() override;

    void TryNow1();
    void TryNow2();
};

}  // namespace kw
