#include "game/hazards/CombineMeshes.h"

#include <vector>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace kw {

void CombineMeshes::Reflect(TypeBuilder<CombineMeshes>&) {}

void CombineMeshes::Start() {
    MeshHolder* own = GetComponent<MeshHolder>();
    if (!own) return ReportMissing(*this, "MeshHolder", "nothing is merged");

    std::vector<MeshHolder*> holders;
    object().GetComponentsInChildren(holders);
    std::vector<Mesh::Part> parts;
    parts.reserve(holders.size());
    for (MeshHolder* h : holders) {
        // Each part keeps the colour its renderer showed it in; this object's renderer colours its
        // own part and, on top, the whole merged mesh.
        const MeshRenderer* shown = h == own ? nullptr : h->GetComponent<MeshRenderer>();
        parts.push_back({h->current(), h->transform().localToWorld(), shown ? shown->shownColor() : Color{}});
        h->object().SetActive(false);
    }
    own->SetMesh(Mesh::Combine(parts));
    object().SetActive(true);
}

}  // namespace kw
