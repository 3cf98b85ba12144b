#pragma once
// Merges, before the first frame, the meshes of this object and every object below it into one
// mesh on this object's own mesh holder, each part placed by its local-to-world matrix, and
// switches the merged objects off (this one on again). Each part's vertex colours carry the colour
// its renderer showed, so pieces of many colours merge into one mesh under a white renderer. The
// merge is right only when this object sits at the world origin unrotated and unscaled; it needs a
// mesh holder and renderer of its own.
#include "engine/core/Reflect.h"

namespace kw {

class CombineMeshes : public Behaviour {
public:
    KW_COMPONENT(CombineMeshes, Behaviour)

    void Start() override;

    static void Reflect(TypeBuilder<CombineMeshes>& t);
};

}  // namespace kw
