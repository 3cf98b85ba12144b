/*
 * Connects the light and render settings components to the world's per-type lists of enabled
 * items, and names their fields for the type builder. Enabling a component adds it to its list and
 * disabling removes it, so the static lookups see enabled components only. When several are
 * enabled, the lookups return the one at the front of the list.
 */
#include "engine/render/Lighting.h"

#include <vector>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

namespace {

// Gives a borrowed pointer, or nullptr when no T is enabled, so callers of Main and Of must handle
// null.
template <class T>
const T* FirstOf(const World& world) {
    const std::vector<T*>& items = world.enabled<T>().items();
    return items.empty() ? nullptr : items.front();
}

}  // namespace

void DirectionalLight::Reflect(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength);
}

const DirectionalLight* DirectionalLight::Main(const World& world) { return FirstOf<DirectionalLight>(world); }
void DirectionalLight::OnEnable() { world().enabled<DirectionalLight>().Add(*this); }
// Must mirror OnEnable: an entry left behind could still be returned by Main.
void DirectionalLight::OnDisable() { world().enabled<DirectionalLight>().Remove(*this); }

void RenderSettings::Reflect(TypeBuilder<RenderSettings>& t) {
    t.Field("ambientColor", &RenderSettings::ambientColor)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogStart", &RenderSettings::fogStart)
        .Field("fogEnd", &RenderSettings::fogEnd)
        .Field("sky", &RenderSettings::sky)
        .Field("skyTopColor", &RenderSettings::skyTopColor)
        .Field("skyBottomColor", &RenderSettings::skyBottomColor)
        .Field("shadowDistance", &RenderSettings::shadowDistance);
}

const RenderSettings* RenderSettings::Of(const World& world) { return FirstOf<RenderSettings>(world); }
void RenderSettings::OnEnable() { world().enabled<RenderSettings>().Add(*this); }
void RenderSettings::OnDisable() { world().enabled<RenderSettings>().Remove(*this); }

}  // namespace kw
