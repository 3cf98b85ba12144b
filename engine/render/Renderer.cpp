/*
 * Draws one frame of the world with OpenGL: the shadow map, then cameras that draw into textures,
 * then the main camera, debug lines and canvas on the screen. Renderer is a thin shell around
 * Impl, which owns the GL objects and scratch arrays. Prepare gathers the drawable meshes once a
 * frame; each mesh pass picks from that list, and Bucket and DrawBuckets turn the choice into one
 * instanced draw per mesh and winding. Passes share GL state, so some rely on what ResetState or
 * an earlier pass set. If Build fails, Draw only clears the screen.
 */
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/CanvasRenderer.h"
#include "engine/render/DebugLines.h"
#include "engine/render/GlResources.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshCache.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shaders.h"
#include "engine/ui/Camera.h"

namespace kw {

namespace {

constexpr int kCollectEvery = 120;        // frames between sweeps of meshes that are gone
constexpr float kShadowCasterReach = 80;  // metres toward the light that casters may stand
constexpr float kNormalOffsetTexels = 1.5f;

// One mesh instance as the vertex shader reads it.
struct MeshInstance {
    // DrawBuckets finds these fields by their float offsets (model 0, normal 16, color 25,
    // receiveShadows 29), so a change of order here needs the same change there.
    float model[16];
    float normal[9];
    float color[4];
    float receiveShadows;
};
// Padding would put the fields out of step with the offsets in DrawBuckets; this checks the size,
// not the order.
static_assert(sizeof(MeshInstance) == 30 * sizeof(float));

struct ShadowInstance {
    float model[16];
};

struct ParticleInstance {
    float center[4];  // position, size
    float color[4];
};

// A MeshRenderer ready to draw this frame.
struct Prepared {
    const MeshRenderer* renderer;
    int bucket;  // mesh slot x 2, plus 1 when mirrored (drawn with the other winding in front)
    int layer;
    bool castShadows;
    vec3 center;  // world bounding sphere
    float radius;
};

struct View {
    mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    vec3 position{0}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    // Normals point into the view and have length 1; a point is inside when dot(normal, point) + w
    // is at least 0 for all six.
    vec4 planes[6];
    uint32_t mask = ~0u;
    glm::ivec2 size{1, 1};
    Color clear;
};

struct Shadow {
    bool on = false;
    mat4 viewProjection{1.0f};
    mat4 matrix{1.0f};  // world to shadow-map texture coordinates and depth
    glm::mat3 toLight{1.0f};
    vec3 lightCenter{0};  // in light space
    float radius = 0;
    float texel = 0;  // world size of one shadow-map texel
};

// Found by name; an empty framebuffer marks a target that GL refused at its present size.
struct RenderTarget {
    std::string name;
    glm::ivec2 size{0, 0};
    gl::Texture color;
    gl::Renderbuffer depth;
    gl::Framebuffer framebuffer;
};

// CPU seconds of the calling thread, to tell the renderer's own work from the driver's.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void ExtractPlanes(const mat4& m, vec4 (&planes)[6]) {
    // glm indexes by column, so a row is gathered across the columns. A point is in view when -w
    // <= x <= w, and likewise for y and z; row3 + row0 is the plane for -w <= x.
    const vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = row3 + row0;
    planes[1] = row3 - row0;
    planes[2] = row3 + row1;
    planes[3] = row3 - row1;
    planes[4] = row3 + row2;
    planes[5] = row3 - row2;
    for (vec4& p : planes) {
        // With unit normals, plane distances come out in world units and can be compared with a
        // sphere's radius.
        const float len = glm::length(vec3(p));
        if (len > 0) p /= len;
    }
}

bool SphereInView(const vec4 (&planes)[6], vec3 c, float r) {
    // A sphere is dropped only when it lies wholly behind one plane. One near a corner of the view
    // can pass while outside it, which costs a draw but hides nothing.
    for (const vec4& p : planes)
        if (glm::dot(vec3(p), c) + p.w < -r) return false;
    return true;
}

// Matrices are copied column by column, the order in which DrawBuckets hands them to the shader.
void Store(float* dst, const mat4& m) { std::copy_n(glm::value_ptr(m), 16, dst); }
void Store(float* dst, const glm::mat3& m) { std::copy_n(glm::value_ptr(m), 9, dst); }
void Store(float* dst, Color c) { dst[0] = c.r, dst[1] = c.g, dst[2] = c.b, dst[3] = c.a; }
void SetVec3(GLint location, vec3 v) { glUniform3f(location, v.x, v.y, v.z); }
void SetColor3(GLint location, Color c, float scale = 1) {
    glUniform3f(location, c.r * scale, c.g * scale, c.b * scale);
}

View MakeView(const Camera& camera, glm::ivec2 size) {
    View v;
    // At least one pixel each way, or a window of height 0 would divide by zero in the aspect
    // below.
    v.size = glm::max(size, glm::ivec2(1));
    v.view = camera.ViewMatrix();
    v.projection = camera.ProjectionMatrix(float(v.size.x) / float(v.size.y));
    v.viewProjection = v.projection * v.view;
    const Transform& t = camera.transform();
    v.position = t.position();
    // The axes come from the rotation alone, so a scaled camera object still has axes of length 1.
    const quat r = t.rotation();
    v.right = r * kRight;
    v.up = r * kUp;
    v.forward = r * kForward;
    ExtractPlanes(v.viewProjection, v.planes);
    v.mask = uint32_t(camera.cullingMask);
    v.clear = camera.clearColor;
    return v;
}

// The light's box around the part of the camera's view that shadows reach: a sphere around that
// slice of the view, so the box keeps its size while the camera turns, and a centre snapped to
// whole texels, so shadow edges do not crawl while the camera moves.
Shadow FitShadow(const Camera& camera, float aspect, vec3 toLightDir, float distance) {
    Shadow s;
    // Keeps 0 < n < f whatever the camera says. A shadow distance beyond the far plane is cut to
    // it, as nothing is seen there.
    const float n = std::max(camera.nearClipPlane, 0.01f);
    const float f = std::clamp(distance, n + 0.01f, std::max(camera.farClipPlane, n + 0.01f));
    const Transform& t = camera.transform();
    const quat r = t.rotation();
    vec3 corners[8];
    int k = 0;
    for (float d : {n, f}) {
        float h, w;
        if (camera.orthographic) {
            h = camera.orthographicSize;
        } else {
            // Half the view's height at depth d: 60 degrees at 10 m gives 10 * tan(30) = 5.77.
            h = d * std::tan(Radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) * 0.5f);
        }
        w = h * aspect;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) corners[k++] = t.position() + r * vec3(sx * w, sy * h, d);
    }
    vec3 centre(0);
    for (const vec3& c : corners) centre += c / 8.0f;
    float radius = 0;
    for (const vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    // Rounded up to quarter metres, 27.1 becoming 27.25, so rounding noise from turning the camera
    // does not change the texel size.
    radius = std::ceil(radius * 4.0f) / 4.0f;

    // Light space: +Z along the light's travel, left-handed like the world.
    const quat lightRotation = LookRotation(-toLightDir, std::abs(toLightDir.y) > 0.99f ? kForward : kUp);
    // The transpose of a rotation is its inverse, so this takes world to light space. A nearly
    // vertical light uses kForward as its up vector, since one along the light's direction would
    // leave the rotation undefined.
    const glm::mat3 toLight = glm::transpose(glm::mat3_cast(lightRotation));
    vec3 lc = toLight * centre;
    s.texel = 2.0f * radius / float(Renderer::kShadowMapSize);
    // With a texel of 0.05, 1.23 becomes 1.20. Depth is left as it is, since texels lie only along
    // x and y.
    lc.x = std::floor(lc.x / s.texel) * s.texel;
    lc.y = std::floor(lc.y / s.texel) * s.texel;
    const mat4 view(toLight);
    // The view matrix only rotates; the box gets its place from these bounds. Toward the light is
    // smaller z, so the near side is moved back by the caster reach, and something tall outside
    // the view can still cast into it.
    const mat4 projection = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                            lc.z - radius - kShadowCasterReach, lc.z + radius);
    s.viewProjection = projection * view;
    // Clip coordinates run from -1 to 1, texture coordinates and depth from 0 to 1: 0.4 becomes
    // 0.4 * 0.5 + 0.5 = 0.7.
    const mat4 bias = glm::translate(mat4(1.0f), vec3(0.5f)) * glm::scale(mat4(1.0f), vec3(0.5f));
    s.matrix = bias * s.viewProjection;
    s.toLight = toLight;
    s.lightCenter = lc;
    s.radius = radius;
    s.on = true;
    return s;
}

bool InShadowBox(const Shadow& s, vec3 worldCenter, float r) {
    // The same box as in FitShadow, grown by the sphere's radius, so a caster that only partly
    // reaches in is kept.
    const vec3 p = s.toLight * worldCenter - s.lightCenter;
    return std::abs(p.x) <= s.radius + r && std::abs(p.y) <= s.radius + r && p.z <= s.radius + r &&
           p.z >= -s.radius - kShadowCasterReach - r;
}

}  // namespace

struct Renderer::Impl {
    World& world;
    bool ready = false;
    int frame = 0;
    Stats stats;

    gl::Program meshProgram, shadowProgram, skyProgram, particleProgram, lineProgram;
    struct {
        // Filled by position in Build, so the order of names here and there must agree; a swapped
        // pair would still compile.
        GLint viewProjection, toLight, lightColor, ambient, camera, shadowMatrix, shadowMap, shadowStrength,
            shadowTexel, shadowNormalOffset, fog, fogColor;
    } meshU{};
    GLint shadowViewProjection = -1;
    struct {
        GLint inverseViewProjection, top, bottom;
    } skyU{};
    struct {
        GLint viewProjection, right, up, camera, fog, fogColor;
    } particleU{};
    GLint lineViewProjection = -1;

    MeshCache meshes;
    CanvasRenderer canvas;
    gl::Buffer instanceBuffer, shadowInstanceBuffer, particleBuffer, lineBuffer;
    gl::VertexArray emptyVao, particleVao, lineVao;
    gl::Texture shadowMap;
    gl::Framebuffer shadowFramebuffer;
    std::vector<RenderTarget> targets;

    // Scratch reused every frame.
    std::vector<Prepared> prepared;
    // counts has one entry for each bucket; cursor has each bucket's next free instance index and
    // moves on while a pass fills its array.
    std::vector<uint32_t> counts, cursor;
    std::vector<int> visible;
    std::vector<MeshInstance> instances;
    std::vector<ShadowInstance> shadowInstances;
    std::vector<Camera*> cameras, targetCameras;
    std::vector<std::pair<float, uint32_t>> particleOrder;
    std::vector<ParticleInstance> particleData;
    struct ParticleDraw {
        size_t first, count;
    };
    std::vector<ParticleDraw> particleDraws;

    explicit Impl(World& w) : world(w), canvas(w) {}

    bool Build() {
        std::string error;
        // Stops at the first program that fails, leaving its message in error; Impl::Draw is then
        // not used and Renderer::Draw clears instead.
        if (!meshProgram.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment, error) ||
            !shadowProgram.Build("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error) ||
            !skyProgram.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment, error) ||
            !particleProgram.Build("particle", shaders::kParticleVertex, shaders::kParticleFragment, error) ||
            !lineProgram.Build("line", shaders::kLineVertex, shaders::kLineFragment, error)) {
            LogError("renderer: " + error + "; only clear colours are drawn");
            return false;
        }
        const gl::Program& m = meshProgram;
        meshU = {m.Uniform("uViewProjection"),
                 m.Uniform("uToLight"),
                 m.Uniform("uLightColor"),
                 m.Uniform("uAmbient"),
                 m.Uniform("uCamera"),
                 m.Uniform("uShadowMatrix"),
                 m.Uniform("uShadowMap"),
                 m.Uniform("uShadowStrength"),
                 m.Uniform("uShadowTexel"),
                 m.Uniform("uShadowNormalOffset"),
                 m.Uniform("uFog"),
                 m.Uniform("uFogColor")};
        shadowViewProjection = shadowProgram.Uniform("uViewProjection");
        skyU = {skyProgram.Uniform("uInverseViewProjection"), skyProgram.Uniform("uSkyTop"),
                skyProgram.Uniform("uSkyBottom")};
        const gl::Program& p = particleProgram;
        particleU = {p.Uniform("uViewProjection"), p.Uniform("uRight"), p.Uniform("uUp"),
                     p.Uniform("uCamera"),         p.Uniform("uFog"),   p.Uniform("uFogColor")};

        lineViewProjection = lineProgram.Uniform("uViewProjection");
        instanceBuffer.Create();
        shadowInstanceBuffer.Create();
        particleBuffer.Create();
        lineBuffer.Create();
        emptyVao.Create();
        particleVao.Create();
        lineVao.Create();

        gl::Texture::Format depth;
        depth.internalFormat = GL_DEPTH_COMPONENT24;
        depth.format = GL_DEPTH_COMPONENT;
        depth.type = GL_UNSIGNED_INT;
        shadowMap.Create(kShadowMapSize, kShadowMapSize, depth);
        // Makes a lookup return the result of comparing a depth with the stored one, not the depth
        // itself. The calls act on the bound texture, so nothing may bind another between Create
        // and here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        shadowFramebuffer.Create();
        shadowFramebuffer.Bind();
        gl::Framebuffer::AttachTexture(GL_DEPTH_ATTACHMENT, shadowMap);
        // There is no colour attachment, so colour output and reading are switched off; some GL
        // versions call the framebuffer incomplete otherwise.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool complete = gl::Framebuffer::Complete("shadow map", error);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            LogError("renderer: " + error + "; only clear colours are drawn");
            return false;
        }
        return true;
    }

    // ---- the frame's renderers

    void Prepare() {
        prepared.clear();
        for (const MeshRenderer* r : world.enabled<MeshRenderer>().items()) {
            // Objects destroyed this frame are gone at its end: they are not drawn any more.
            if (!r->isActiveAndEnabled() || r->IsDestroying()) continue;
            const MeshHolder* holder = r->holder();
            if (!holder) continue;
            // This may upload the mesh. The slot is a number and not a reference because a later
            // Get can grow the array and move its entries.
            const int slot = meshes.Get(*holder);
            if (slot < 0) continue;
            const Transform& t = r->transform();
            MeshRenderer::DrawCache& c = r->drawCache();
            if (c.stamp != t.changeStamp()) {
                c.stamp = t.changeStamp();
                c.model = t.localToWorld();
                const glm::mat3 linear(c.model);
                const float det = glm::determinant(linear);
                // The inverse transpose keeps normals square to the surface under uneven scale: a
                // scale of (2, 1, 1) gives (0.5, 1, 1). A matrix flattened to no volume has no
                // inverse, so its linear part is used as it is.
                c.normal = std::abs(det) > 1e-18f ? glm::transpose(glm::inverse(linear)) : linear;
                c.mirrored = det < 0;
                c.maxScale = std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
            }
            const GpuMesh& g = meshes.at(slot);
            // Slot 3 mirrored gives bucket 7; DrawBuckets gets back 7 / 2 = 3 and the odd bit.
            prepared.push_back({r, slot * 2 + (c.mirrored ? 1 : 0), r->object().layer(), r->castShadows,
                                vec3(c.model * vec4(g.center, 1.0f)), g.radius * c.maxScale});
        }
    }

    // Counts the chosen entries of `prepared` per bucket into counts (and their running starts
    // into cursor), so each mesh's instances land next to each other.
    size_t Bucket() {
        // The first half of a counting sort over `visible`: counts of 2, 0 and 3 give starts 0, 2
        // and 2 and a total of 5. The caller then puts each instance at its bucket's cursor and
        // moves the cursor on.
        counts.assign(meshes.slotCount() * 2, 0);
        for (int i : visible) ++counts[size_t(prepared[size_t(i)].bucket)];
        cursor.resize(counts.size());
        size_t total = 0;
        for (size_t s = 0; s < counts.size(); ++s) {
            cursor[s] = uint32_t(total);
            total += counts[s];
        }
        return total;
    }

    // Draws each bucket's run of instances from the bound instance buffer.
    void DrawBuckets(GLsizei stride, bool full) {
        // Run starts are summed again from counts, because filling the instances has moved each
        // cursor to the end of its run.
        size_t first = 0;
        for (size_t s = 0; s < counts.size(); ++s) {
            if (!counts[s]) continue;
            GpuMesh& g = meshes.at(int(s / 2));
            // The left-handed world's front faces, seen through a left-handed projection, are
            // clockwise on the screen; a mirroring model matrix turns them.
            glFrontFace(s & 1 ? GL_CCW : GL_CW);
            // The attribute pointers below are stored in this vertex array and take the buffer
            // bound to GL_ARRAY_BUFFER, so the caller must have bound its instance buffer. Binding
            // a vertex array does not change that binding.
            g.vao.Bind();
            const size_t base = first * size_t(stride);
            for (GLuint c = 0; c < 4; ++c)
                gl::VertexArray::Attribute(shaders::kModel + c, 4, stride, base + c * 4 * sizeof(float), 1);
            if (full) {
                for (GLuint c = 0; c < 3; ++c)
                    gl::VertexArray::Attribute(shaders::kNormalMatrix + c, 3, stride,
                                               base + (16 + c * 3) * sizeof(float), 1);
                gl::VertexArray::Attribute(shaders::kInstanceColor, 4, stride, base + 25 * sizeof(float), 1);
                gl::VertexArray::Attribute(shaders::kFlags, 1, stride, base + 29 * sizeof(float), 1);
            } else {
                // The mesh pass enables these in the same vertex arrays with its own buffer and
                // stride. The shadow pass has no such data, so they are turned off here. The loop
                // counts on the locations from kNormalMatrix to kFlags lying together.
                for (GLuint a = shaders::kNormalMatrix; a <= shaders::kFlags; ++a) glDisableVertexAttribArray(a);
            }
            const double start = ThreadSeconds();
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(counts[s]));
            stats.drawCallSeconds += ThreadSeconds() - start;
            ++stats.drawCalls;
            first += counts[s];
        }
        glBindVertexArray(0);
    }

    // ---- shadow map

    void DrawShadowMap(const Shadow& s, uint32_t mask) {
        visible.clear();
        for (size_t i = 0; i < prepared.size(); ++i) {
            const Prepared& p = prepared[i];
            // The mask is that of the camera the shadow is fitted to, so an object on a layer it
            // does not draw is left out of the map that every view uses.
            if (p.castShadows && ((mask >> uint32_t(p.layer)) & 1u) && InShadowBox(s, p.center, p.radius))
                visible.push_back(int(i));
        }
        const size_t total = Bucket();
        shadowInstances.resize(total);
        for (int i : visible) {
            const Prepared& p = prepared[size_t(i)];
            Store(shadowInstances[cursor[size_t(p.bucket)]++].model, p.renderer->drawCache().model);
        }
        stats.shadowCasters = int(total);
        shadowFramebuffer.Bind();
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Returns only after the clear, or the last frame's shadows would stay in the map.
        if (total == 0) return;
        shadowInstanceBuffer.Upload(GL_ARRAY_BUFFER, total * sizeof(ShadowInstance), shadowInstances.data());
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);  // open meshes (planes) cast from either side
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, so a lit surface does not shadow
        // itself through rounding.
        glPolygonOffset(1.5f, 3.0f);
        shadowProgram.Use();
        glUniformMatrix4fv(shadowViewProjection, 1, GL_FALSE, glm::value_ptr(s.viewProjection));
        DrawBuckets(GLsizei(sizeof(ShadowInstance)), false);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // ---- one camera's view

    void DrawView(const View& v, const Shadow& shadow, const DirectionalLight* light, const RenderSettings* settings) {
        ++stats.views;
        glViewport(0, 0, v.size.x, v.size.y);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        if (settings && settings->sky) {
            // The sky takes the place of the colour clear, so only depth and stencil are cleared.
            // With depth test and depth writes off, it lies behind everything drawn later.
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            skyProgram.Use();
            const mat4 inverse = glm::inverse(v.viewProjection);
            glUniformMatrix4fv(skyU.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
            SetColor3(skyU.top, settings->skyTopColor);
            SetColor3(skyU.bottom, settings->skyBottomColor);
            // The core profile needs a vertex array bound even though this one feeds no
            // attributes; the three vertices get their positions in the shader.
            emptyVao.Bind();
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats.drawCalls;
            glDepthMask(GL_TRUE);
        } else {
            glClearColor(v.clear.r, v.clear.g, v.clear.b, v.clear.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        // The third number switches fog on; all zeros mean none.
        const vec3 fog = settings && settings->fog ? vec3(settings->fogStart, settings->fogEnd, 1.0f) : vec3(0);
        const Color fogColor = settings ? settings->fogColor : Color{};
        // Opaque meshes come first: they fill the depth buffer that particles are tested against
        // and the colours that particles blend over.
        DrawMeshes(v, shadow, light, settings, fog, fogColor);
        DrawParticles(v, fog, fogColor);
    }

    void DrawMeshes(const View& v, const Shadow& shadow, const DirectionalLight* light, const RenderSettings* settings,
                    vec3 fog, Color fogColor) {
        visible.clear();
        for (size_t i = 0; i < prepared.size(); ++i) {
            const Prepared& p = prepared[i];
            if (((v.mask >> uint32_t(p.layer)) & 1u) && SphereInView(v.planes, p.center, p.radius))
                visible.push_back(int(i));
        }
        const size_t total = Bucket();
        stats.meshInstances += int(total);
        if (total == 0) return;
        instances.resize(total);
        for (int i : visible) {
            const Prepared& p = prepared[size_t(i)];
            const MeshRenderer& r = *p.renderer;
            MeshInstance& m = instances[cursor[size_t(p.bucket)]++];
            Store(m.model, r.drawCache().model);
            Store(m.normal, r.drawCache().normal);
            Store(m.color, r.shownColor());
            m.receiveShadows = r.receiveShadows ? 1.0f : 0.0f;
        }
        instanceBuffer.Upload(GL_ARRAY_BUFFER, total * sizeof(MeshInstance), instances.data());

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        meshProgram.Use();
        glUniformMatrix4fv(meshU.viewProjection, 1, GL_FALSE, glm::value_ptr(v.viewProjection));
        SetVec3(meshU.camera, v.position);
        SetColor3(meshU.ambient, settings ? settings->ambientColor : RenderSettings::kDefaultAmbient);
        if (light) {
            SetVec3(meshU.toLight, -glm::normalize(light->direction()));
            SetColor3(meshU.lightColor, light->color, std::max(light->intensity, 0.0f));
        } else {
            // Without a light its colour is zero and only the ambient light remains; the direction
            // is still a proper unit vector for the shader.
            SetVec3(meshU.toLight, kUp);
            glUniform3f(meshU.lightColor, 0, 0, 0);
        }
        const bool shadowed = shadow.on && light;
        // Strength 0 turns shadows off while the other shadow uniforms still get values, so one
        // shader serves both cases.
        glUniform1f(meshU.shadowStrength, shadowed ? Clamp01(light->shadowStrength) : 0.0f);
        glUniformMatrix4fv(meshU.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadow.matrix));
        glUniform2f(meshU.shadowTexel, 1.0f / kShadowMapSize, 1.0f / kShadowMapSize);
        // In world units: a texel of 0.05 gives an offset of 0.075.
        glUniform1f(meshU.shadowNormalOffset, shadow.texel * kNormalOffsetTexels);
        glUniform1i(meshU.shadowMap, 0);
        shadowMap.Bind(0);
        glUniform3f(meshU.fog, fog.x, fog.y, fog.z);
        SetColor3(meshU.fogColor, fogColor);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id());
        DrawBuckets(GLsizei(sizeof(MeshInstance)), true);
        glDisable(GL_CULL_FACE);
    }

    void DrawParticles(const View& v, vec3 fog, Color fogColor) {
        particleData.clear();
        particleDraws.clear();
        for (const ParticleSystem* s : world.enabled<ParticleSystem>().items()) {
            if (!s->isActiveAndEnabled() || s->IsDestroying() || s->particleCount() == 0) continue;
            if (!((v.mask >> uint32_t(s->object().layer())) & 1u)) continue;
            particleOrder.clear();
            const Particle* ps = s->particles();
            const int n = s->particleCount();
            const float size = std::max(s->startSize, 0.0f);
            const size_t first = particleData.size();
            for (int i = 0; i < n; ++i) {
                const vec3 w = s->WorldPosition(ps[i]);
                if (!SphereInView(v.planes, w, size)) continue;
                // The index is taken before the entry is added, so size() is the place it will
                // get. Distance is measured along the view direction, not to the camera's point.
                particleOrder.emplace_back(glm::dot(w - v.position, v.forward), uint32_t(particleData.size()));
                ParticleInstance& d = particleData.emplace_back();
                d.center[0] = w.x, d.center[1] = w.y, d.center[2] = w.z, d.center[3] = size;
                Store(d.color, s->ColorOf(ps[i]));
            }
            if (particleOrder.empty()) continue;
            // Back to front within the system, so blending composes in order.
            std::sort(particleOrder.begin(), particleOrder.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            SortRange(first);
            particleDraws.push_back({first, particleData.size() - first});
        }
        if (particleDraws.empty()) return;
        stats.particles += int(particleData.size());
        particleBuffer.Upload(GL_ARRAY_BUFFER, particleData.size() * sizeof(ParticleInstance), particleData.data());
        glEnable(GL_DEPTH_TEST);
        // Meshes still hide particles, but particles write no depth, so a near transparent one
        // does not cut out others drawn later.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Alpha uses the factor ONE so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
        // 0.75, where the colour factors would give 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        particleProgram.Use();
        glUniformMatrix4fv(particleU.viewProjection, 1, GL_FALSE, glm::value_ptr(v.viewProjection));
        SetVec3(particleU.right, v.right);
        SetVec3(particleU.up, v.up);
        SetVec3(particleU.camera, v.position);
        glUniform3f(particleU.fog, fog.x, fog.y, fog.z);
        SetColor3(particleU.fogColor, fogColor);
        particleVao.Bind();
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer.id());
        const GLsizei stride = sizeof(ParticleInstance);
        for (const ParticleDraw& d : particleDraws) {
            // Each system's run is reached by moving the start of the attributes, so the draw call
            // itself needs no first instance.
            const size_t base = d.first * size_t(stride);
            gl::VertexArray::Attribute(shaders::kParticleCenter, 4, stride, base, 1);
            gl::VertexArray::Attribute(shaders::kParticleColor, 4, stride, base + 4 * sizeof(float), 1);
            const double start = ThreadSeconds();
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(d.count));
            stats.drawCallSeconds += ThreadSeconds() - start;
            ++stats.drawCalls;
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    // The world's debug lines, over the scene.
    void DrawLines(const View& v) {
        const DebugLines* lines = DebugLines::Of(world);
        if (!lines || lines->vertices().empty()) return;
        const auto& vertices = lines->vertices();
        using Vertex = DebugLines::Vertex;
        lineBuffer.Upload(GL_ARRAY_BUFFER, vertices.size() * sizeof(Vertex), vertices.data());
        glDisable(GL_DEPTH_TEST);
        lineProgram.Use();
        glUniformMatrix4fv(lineViewProjection, 1, GL_FALSE, glm::value_ptr(v.viewProjection));
        lineVao.Bind();
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer.id());
        gl::VertexArray::Attribute(shaders::kLinePosition, 3, sizeof(Vertex), offsetof(Vertex, position));
        gl::VertexArray::Attribute(shaders::kLineColor, 4, sizeof(Vertex), offsetof(Vertex, color));
        glDrawArrays(GL_LINES, 0, GLsizei(vertices.size()));
        ++stats.drawCalls;
        glBindVertexArray(0);
        glEnable(GL_DEPTH_TEST);
    }

    // Puts particleData[first...] into the order of particleOrder (indices into particleData),
    // through the tail of the same buffer, so no second buffer is needed.
    void SortRange(size_t first) {
        // Needs particleOrder to cover exactly the entries from first to the end. With first 10
        // and n 3, the sorted copies go to 13 to 15, are copied over 10 to 12, and the size
        // returns to 13.
        const size_t n = particleOrder.size();
        for (const auto& [depth, index] : particleOrder) particleData.push_back(particleData[index]);
        std::copy(particleData.end() - std::ptrdiff_t(n), particleData.end(),
                  particleData.begin() + std::ptrdiff_t(first));
        particleData.resize(first + n);
    }

    // ---- render textures

    RenderTarget* Target(const std::string& name, glm::ivec2 size) {
        size = glm::clamp(size, glm::ivec2(1), glm::ivec2(4096));
        RenderTarget* t = nullptr;
        // Cameras that name the same texture share one target, and with different sizes they make
        // it anew at each turn. The returned pointer holds only until the next call, which may
        // grow the list.
        for (RenderTarget& existing : targets)
            if (existing.name == name) t = &existing;
        if (!t) {
            t = &targets.emplace_back();
            t->name = name;
        }
        if (t->size != size) {
            // Set before the attempt, so a size that GL refuses is logged once and not tried again
            // in each frame.
            t->size = size;
            t->color.Create(size.x, size.y, gl::Texture::Format{});
            t->depth.Create(size.x, size.y, GL_DEPTH24_STENCIL8);
            t->framebuffer.Create();
            t->framebuffer.Bind();
            gl::Framebuffer::AttachTexture(GL_COLOR_ATTACHMENT0, t->color);
            gl::Framebuffer::AttachRenderbuffer(GL_DEPTH_STENCIL_ATTACHMENT, t->depth);
            std::string error;
            if (!gl::Framebuffer::Complete("render texture '" + name + "'", error)) {
                LogError("renderer: " + error);
                t->framebuffer.Reset();
            }
        }
        return t->framebuffer ? t : nullptr;
    }

    // ---- the frame

    // State other drawing (the canvas) may have left behind that would clip or mask a clear.
    static void ResetState() {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        // The shadow pass counts on this, as it does not set a depth function itself.
        glDepthFunc(GL_LEQUAL);
    }

    void Draw(glm::ivec2 drawableSize) {
        const glm::ivec2 screen = glm::max(drawableSize, glm::ivec2(1));
        ResetState();
        stats.drawCalls = stats.meshInstances = stats.shadowCasters = stats.particles = stats.views = 0;
        stats.drawCallSeconds = 0;
        // Must come before Prepare: a slot freed after it could still be named in `prepared`.
        if (++frame % kCollectEvery == 0) meshes.Collect();
        Prepare();

        Camera::Enabled(world, cameras);
        Camera* main = Camera::Main(world);
        targetCameras.clear();
        for (Camera* c : cameras)
            if (!c->targetTexture.empty()) targetCameras.push_back(c);
        // Lowest depth first; equal depths keep their enabling order (a small list: insertion sort).
        for (size_t i = 1; i < targetCameras.size(); ++i)
            for (size_t j = i; j > 0 && targetCameras[j]->depth < targetCameras[j - 1]->depth; --j)
                std::swap(targetCameras[j], targetCameras[j - 1]);

        const DirectionalLight* light = DirectionalLight::Main(world);
        const RenderSettings* settings = RenderSettings::Of(world);
        Shadow shadow;
        // There is one shadow map a frame, fitted to the main camera or, without one, to the first
        // texture camera in depth order; the other views use it as it is.
        const Camera* fitTo = main ? main : (targetCameras.empty() ? nullptr : targetCameras.front());
        if (light && light->shadows && light->shadowStrength > 0 && fitTo) {
            const glm::ivec2 size = fitTo->targetTexture.empty() ? screen : glm::ivec2(fitTo->targetTextureSize);
            const float aspect = float(std::max(size.x, 1)) / float(std::max(size.y, 1));
            const float reach = settings ? settings->shadowDistance : RenderSettings::kDefaultShadowDistance;
            shadow = FitShadow(*fitTo, aspect, -glm::normalize(light->direction()), std::max(reach, 1.0f));
            DrawShadowMap(shadow, uint32_t(fitTo->cullingMask));
        }

        // Done before the screen, so whatever shows a render texture there gets this frame's
        // picture.
        for (Camera* c : targetCameras)
            if (RenderTarget* t = Target(c->targetTexture, glm::ivec2(c->targetTextureSize))) {
                t->framebuffer.Bind();
                DrawView(MakeView(*c, t->size), shadow, light, settings);
            }

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // A main camera with a target texture belongs to the loop above, so the screen then only
        // gets a plain clear under the canvas.
        if (main && main->targetTexture.empty()) {
            const View view = MakeView(*main, screen);
            DrawView(view, shadow, light, settings);
            DrawLines(view);
        } else {
            glViewport(0, 0, screen.x, screen.y);
            glDepthMask(GL_TRUE);
            const Color c = kNoCameraColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glViewport(0, 0, screen.x, screen.y);
        canvas.Draw(screen);
        stats.bufferAllocations = meshes.allocations() + instanceBuffer.allocations() +
                                  shadowInstanceBuffer.allocations() + particleBuffer.allocations() +
                                  lineBuffer.allocations();
    }
};

// Build makes GL objects, so a GL context must be current here. The service is set even when Build
// fails, and ready() tells which case it is.
Renderer::Renderer(World& world) : impl_(std::make_unique<Impl>(world)), world_(world) {
    impl_->ready = impl_->Build();
    world_.SetService<Renderer>(this);
}

Renderer::~Renderer() {
    // Another renderer may have taken the service since, so only this one's own entry is removed.
    if (world_.service<Renderer>() == this) world_.SetService<Renderer>(nullptr);
}

Color Renderer::ClearColor(const World& world) {
    if (const Camera* camera = Camera::Main(world)) return camera->clearColor;
    return kNoCameraColor;
}

void Renderer::Draw(glm::ivec2 drawableSize) {
    if (impl_->ready) {
        impl_->Draw(drawableSize);
        return;
    }
    const glm::ivec2 s = glm::max(drawableSize, glm::ivec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, s.x, s.y);
    const Color c = ClearColor(world_);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

unsigned Renderer::RenderTextureId(const std::string& name) const {
    // 0 is GL's name for no texture: the answer for a name that has no target yet and for a target
    // whose framebuffer was refused.
    for (const RenderTarget& t : impl_->targets)
        if (t.name == name && t.framebuffer) return t.color.id();
    return 0;
}

const Renderer::Stats& Renderer::stats() const { return impl_->stats; }
bool Renderer::ready() const { return impl_->ready; }

}  // namespace kw
