#pragma once
// The scene's light and look.
//
// DirectionalLight: light along its transform's +Z, of `color` times `intensity`. The renderer uses
// one: the first enabled on an active object. With `shadows`, objects that cast shadows darken
// those that receive them, by `shadowStrength` (0 none, 1 only ambient light left).
//
// RenderSettings (one per scene, optional; the first enabled one counts): the ambient light every
// surface gets, linear distance fog from fogStart to fogEnd metres from the camera, a vertical sky
// gradient (skyBottomColor at and below the horizon to skyTopColor straight up) in place of the
// camera's clear colour, and how far from the main camera shadows reach (shadowDistance metres).
// Without RenderSettings: the default ambient light, no fog, no sky.
#include "engine/core/Reflect.h"

namespace kw {

class DirectionalLight : public Behaviour {
public:
    KW_COMPONENT(DirectionalLight, Behaviour)
    static void Reflect(TypeBuilder<DirectionalLight>& t);

    Color color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1;
    bool shadows = true;
    float shadowStrength = 0.8f;

    // The first enabled light of the world, or null.
    static const DirectionalLight* Main(const World& world);
    vec3 direction() const { return transform().forward(); }

    void OnEnable() override;
    void OnDisable() override;
};

class RenderSettings : public Behaviour {
public:
    KW_COMPONENT(RenderSettings, Behaviour)
    static void Reflect(TypeBuilder<RenderSettings>& t);

    static constexpr Color kDefaultAmbient{0.4f, 0.42f, 0.48f, 1.0f};
    static constexpr float kDefaultShadowDistance = 40;

    Color ambientColor = kDefaultAmbient;
    bool fog = false;
    Color fogColor{0.7f, 0.78f, 0.86f, 1.0f};
    float fogStart = 20;
    float fogEnd = 120;
    bool sky = false;
    Color skyTopColor{0.25f, 0.45f, 0.8f, 1.0f};
    Color skyBottomColor{0.75f, 0.85f, 0.95f, 1.0f};
    float shadowDistance = kDefaultShadowDistance;

    // The first enabled settings of the world, or null.
    static const RenderSettings* Of(const World& world);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kw
