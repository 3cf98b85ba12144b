/*
 * Registers the minimap before hiding it, so the inactive object stays reachable.
 */
#include "game/common/MiniMapObj.h"

namespace kw {

void MiniMapObj::Awake() {
    miniMap = this;
    object().SetActive(false);
}

}  // namespace kw
