#include "engine/render/Lighting.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

namespace {

template <class T>
const T* FirstOf(const World& world) {
    for (const T* c : EnabledList<T, true>::items())
        if (&c->world() == &world) return c;
    return nullptr;
}

}  // namespace

void DirectionalLight::Reflect(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowStrength", &DirectionalLight::shadowStrength);
}

const DirectionalLight* DirectionalLight::Main(const World& world) { return FirstOf<DirectionalLight>(world); }
void DirectionalLight::OnEnable() { EnabledList<DirectionalLight, true>::Add(*this); }
void DirectionalLight::OnDisable() { EnabledList<DirectionalLight, true>::Remove(*this); }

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
void RenderSettings::OnEnable() { EnabledList<RenderSettings, true>::Add(*this); }
void RenderSettings::OnDisable() { EnabledList<RenderSettings, true>::Remove(*this); }

}  // namespace kw
