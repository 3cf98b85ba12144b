/*
 * Draws the screen-space UI in two stages. Build takes the draw order and rectangles from the
 * EventSystem, turns images and texts into coloured polygons in one vertex and index list, and
 * groups neighbours with the same texture into batches. Submit uploads those lists and issues one
 * GL draw per batch, so it shows whatever the last Build left. Both stages share a table of
 * texture slots: Build fills it by name and reads files on the CPU, and Submit creates the GL
 * textures on first use. Only Submit and its helpers make GL calls.
 */
#include "engine/render/CanvasRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlResources.h"
#include "engine/render/Picture.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiLightBand.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kw {

namespace {

constexpr std::string_view kRenderTexturePrefix = "rendertexture:";
constexpr GLuint kPositionAttribute = 0, kUvAttribute = 1, kColorAttribute = 2, kShadeAttribute = 3;

// Maps screen pixels to clip space, from 0..uScreen to -1..1: on a screen 800 wide, x = 200
// becomes -0.5. No y flip is made, so y = 0 is the bottom edge.
const char* const kCanvasVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShade;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vShade;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShade = aShade;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vShade carries the integer value of CanvasShade as a float. Comparing at 0.5 and 1.5 tolerates
// small interpolation errors. The cases are texture times colour, colour with only the texture's
// alpha, and distance field. The floor on w avoids dividing by zero where the field is flat.
const char* const kCanvasFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vShade;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (vShade < 0.5) {
        fragColor = vColor * t;
    } else if (vShade < 1.5) {
        fragColor = vec4(vColor.rgb, vColor.a * t.a);
    } else {
        // Distance field: 0.5 on the outline; one screen pixel of smoothing across it.
        float d = t.a;
        float w = max(fwidth(d), 1e-4);
        fragColor = vec4(vColor.rgb, vColor.a * clamp((d - 0.5) / w + 0.5, 0.0, 1.0));
    }
}
)";

// A textured 2D point before it is placed on the screen.
struct LocalVertex {
    vec2 p;
    vec2 uv;
    float light;  // light band strength, 0 to 1
};

// The affine map of a canvas element's local units onto screen pixels.
struct ScreenMap {
    // x and y are the screen steps for one local unit along each axis, and origin is where local
    // (0, 0) lands, so rotation and scale are both covered.
    vec2 x, y, origin;
    vec2 operator()(vec2 p) const { return origin + x * p.x + y * p.y; }
};

// Keeps the part of a convex polygon where d(p) = dot(p, axis) + offset >= 0 (Sutherland-Hodgman).
int ClipPolygon(const LocalVertex* in, int n, vec2 axis, float offset, LocalVertex* out) {
    // Visits each edge from a to b, the last one closing back to the first vertex. One cut adds at
    // most one vertex to a convex polygon, so out needs room for n + 1. A polygon wholly outside
    // gives 0.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const LocalVertex& a = in[i];
        const LocalVertex& b = in[(i + 1) % n];
        const float da = glm::dot(a.p, axis) + offset, db = glm::dot(b.p, axis) + offset;
        if (da >= 0) out[m++] = a;
        if ((da >= 0) != (db >= 0)) {
            // The fraction along the edge where d is zero: da = 3 and db = -1 give 0.75. The signs
            // differ here, so the divisor cannot be zero. The light is left at 0 for Band to fill
            // in.
            const float t = da / (da - db);
            out[m++] = LocalVertex{a.p + (b.p - a.p) * t, a.uv + (b.uv - a.uv) * t, 0};
        }
    }
    return m;
}

vec2 ScreenSizeOf(const World& world) {
    const InputState* input = world.service<InputState>();
    vec2 s = input ? input->screenSize() : Canvas::kReferenceResolution;
    // Written as a negated comparison so that NaN is caught too. At least 1 is needed because the
    // vertex shader divides by this size.
    if (!(s.x >= 1) || !std::isfinite(s.x)) s.x = 1;
    if (!(s.y >= 1) || !std::isfinite(s.y)) s.y = 1;
    return s;
}

}  // namespace

void RegisterCanvasFileDecoders() {
    Content::SetFileDecoder(kPictureFile, [](const Content& content, const std::string& sprite, std::string& error) {
        // A render texture is drawn by a camera and has no file to read, so its name is accepted
        // as it stands.
        if (sprite.starts_with(kRenderTexturePrefix)) return true;
        auto file = content.Resolve(sprite, &error);
        // The picture is decoded in full to prove it readable, and the result is dropped;
        // SpriteSlot reads it again when it is drawn.
        return file && ReadPicture(*file, error);
    });
    Content::SetFileDecoder(kFontFile, [](const Content& content, const std::string& font, std::string& error) {
        if (font == FontAtlas::kBuiltinSans) return true;  // the built-in face, found outside the content too
        auto file = content.Resolve(font, &error);
        return file && FontAtlas::Shared(*file, error);
    });
}

uint32_t PackColor(Color c) {
    // NaN fails both comparisons of the clamp and counts as 0.
    const auto byte = [](float v) { return uint32_t((v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * 255.0f + 0.5f); };
    // Red goes in the lowest byte, so on a little-endian machine memory holds r, g, b, a, the
    // order in which the colour attribute reads its four bytes.
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// Undoes PackColor up to rounding: 0.5 packs to 128 and comes back as about 0.502.
Color UnpackColor(uint32_t p) {
    return Color{float(p & 255u) / 255.0f, float(p >> 8 & 255u) / 255.0f, float(p >> 16 & 255u) / 255.0f,
                 float(p >> 24 & 255u) / 255.0f};
}

// The work behind CanvasRenderer. Results go into the owner's vertices_, indices_, batches_ and
// stats_, while the slot table and cached entries stay here from frame to frame.
struct CanvasRenderer::Impl {
    enum class Kind { Font, Sprite, RenderTexture };
    // A texture slot. Pictures are read on the CPU when first named and uploaded at the next submit.
    struct Texture {
        Kind kind = Kind::Sprite;
        std::string name;  // "font:PATH", "sprite:PATH", "rendertexture:NAME"
        // The name without its prefix, compared with Camera::targetTexture and passed to the
        // Renderer.
        std::string renderTexture;
        std::shared_ptr<const FontAtlas> font;
        // Stays zero for render textures; ask SizeOf instead of reading it directly.
        glm::ivec2 size{0, 0};
        std::vector<uint8_t> pixels;  // RGBA, bottom row first, until uploaded
        gl::Texture gl;
    };
    // What Build keeps of a graphic between frames.
    struct Entry {
        // Plain pointers without ownership, refreshed by RebuildEntries whenever the UI structure
        // stamp or the draw order changes.
        Graphic* graphic = nullptr;
        Image* image = nullptr;
        Text* text = nullptr;
        const UiLightBand* band = nullptr;
        bool screenSpace = true;
        std::string sprite;  // the sprite the slot was looked up for
        int spriteSlot = -1;
        std::string font;
        int fontSlot = -1;
        // The graphic's range in the owner's vertices_ from the last Build that reached it;
        // VerticesOf reads it.
        uint32_t firstVertex = 0, vertexCount = 0;
    };

    World& world;
    // The constructor only stores this reference, because the owner is itself still being
    // constructed at that point.
    CanvasRenderer& owner;
    // Slots are only appended, so a slot number held by an entry or a batch keeps its meaning.
    std::vector<Texture> textures;
    std::unordered_map<std::string, int> slotByName;
    std::vector<std::string> reported;  // sprites and fonts already reported as broken
    int builtinFont = -1;               // slot; also the source of the opaque texel
    bool builtinTried = false;
    std::vector<Entry> entries;
    uint64_t entriesStamp = ~0ull;
    // Scratch space overwritten for each text drawn, so its glyphs are valid only until the next
    // layout.
    TextLayout layout;
    std::vector<Camera*> cameras;

    gl::Program program;
    GLint screenUniform = -1, textureUniform = -1;
    gl::VertexArray vao;
    gl::Buffer vertexBuffer, indexBuffer;
    gl::Texture white;  // when the built-in font is missing
    // Two flags, so that a failed setup is remembered and not repeated each frame.
    bool glTried = false, glReady = false;

    Impl(World& w, CanvasRenderer& o) : world(w), owner(o) {
        entries.reserve(256);
        cameras.reserve(8);
    }

    // ---- content

    const Content* ContentOf() const {
        // Content set on the owner wins over the scene manager's. The result may be null, and
        // callers must handle that.
        if (owner.content_) return owner.content_;
        if (SceneManager* scenes = world.service<SceneManager>()) return &scenes->content();
        return nullptr;
    }

    void ReportOnce(const std::string& key, const std::string& message) {
        // The key names the asset and not the graphic, so several graphics naming the same broken
        // file produce one report.
        if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
        reported.push_back(key);
        world.ReportContentError("canvas: " + message);
    }

    int AddSlot(Texture t) {
        const int slot = int(textures.size());
        // The name is copied into the map before the move below empties t. Growing the vector can
        // move its elements, so keep slot numbers and not Texture references across this call.
        slotByName.emplace(t.name, slot);
        textures.push_back(std::move(t));
        return slot;
    }

    int FontSlot(const std::filesystem::path& file, std::string& error) {
        // The key is the resolved path, so different names that lead to the same file share one
        // slot. A failed load adds no slot and returns -1 with the error set.
        const std::string name = "font:" + file.string();
        if (auto it = slotByName.find(name); it != slotByName.end()) return it->second;
        auto atlas = FontAtlas::Shared(file, error);
        if (!atlas) return -1;
        Texture t;
        t.kind = Kind::Font;
        t.name = name;
        t.font = std::move(atlas);
        t.size = glm::ivec2(t.font->width(), t.font->height());
        return AddSlot(std::move(t));
    }

    int BuiltinFont() {
        if (builtinTried) return builtinFont;
        // Set before the search, so a missing font is searched for and logged only once; later
        // calls return -1 at once.
        builtinTried = true;
        const Content* content = ContentOf();
        std::error_code ec;
        std::string tried;
        for (const std::filesystem::path& place : FontAtlas::BuiltinSansPlaces(content ? &content->root() : nullptr)) {
            // The overload taking an error code does not throw, so an unreadable place counts as
            // not found and the search goes on.
            if (!std::filesystem::is_regular_file(place, ec)) {
                tried += (tried.empty() ? "" : ", ") + place.string();
                continue;
            }
            std::string error;
            // A failure leaves -1 here, which is also what the function returns when no place
            // works.
            builtinFont = FontSlot(place, error);
            if (builtinFont >= 0) return builtinFont;
            tried += (tried.empty() ? "" : ", ") + error;
        }
        LogError("canvas: the built-in font (" + std::string(FontAtlas::kBuiltinSans) +
                 ") is missing, so no text shows: " + tried + " (Debian package fonts-dejavu-core)");
        return builtinFont;
    }

    // The slot for a Text's font: the built-in face, or a TrueType file of the content.
    int TextFont(const Text& text) {
        if (text.font.empty() || text.font == FontAtlas::kBuiltinSans) return BuiltinFont();
        const Content* content = ContentOf();
        // This text stands only when there is no content; otherwise Resolve or the font loader
        // supplies the reason.
        std::string why = "there is no content folder";
        if (content)
            if (auto file = content->Resolve(text.font, &why)) {
                std::string error;
                const int slot = FontSlot(*file, error);
                if (slot >= 0) return slot;
                why = error;
            }
        // Reached when the file could not be resolved or loaded. The text is still shown, in the
        // built-in face, if that one is available.
        ReportOnce("font:" + text.font, text.DisplayName() + ": font '" + text.font + "': " + why + "; showing " +
                                            std::string(FontAtlas::kBuiltinSans));
        return BuiltinFont();
    }

    // The slot for an Image's sprite; -1 draws a plain rectangle.
    int SpriteSlot(const Image& image) {
        const std::string& sprite = image.sprite;
        if (sprite.empty()) return -1;
        if (std::string_view(sprite).starts_with(kRenderTexturePrefix)) {
            // The whole sprite string is the key here. Its prefix keeps it apart from the
            // "sprite:" and "font:" names in the same map.
            if (auto it = slotByName.find(sprite); it != slotByName.end()) return it->second;
            Texture t;
            t.kind = Kind::RenderTexture;
            t.name = sprite;
            t.renderTexture = sprite.substr(kRenderTexturePrefix.size());
            // The slot is made even if no camera draws this texture yet; Submit skips its batches
            // until there is one.
            return AddSlot(std::move(t));
        }
        const std::string name = "sprite:" + sprite;
        if (auto it = slotByName.find(name); it != slotByName.end()) return it->second;
        const Content* content = ContentOf();
        std::string why = "there is no content folder";
        if (content)
            if (auto file = content->Resolve(sprite, &why)) {
                if (auto picture = ReadPicture(*file, why)) {
                    Texture t;
                    t.kind = Kind::Sprite;
                    t.name = name;
                    t.size = picture->size;
                    t.pixels = std::move(picture->pixels);
                    // The slot keeps the pixels in memory until TextureId uploads them, so Build
                    // works without a GL context.
                    return AddSlot(std::move(t));
                }
            }
        ReportOnce(name, image.DisplayName() + ": sprite '" + sprite + "': " + why + "; drawing a plain rectangle");
        return -1;
    }

    // The picture size of a slot in pixels; render textures take the size of the camera that draws them.
    vec2 SizeOf(int slot) {
        if (slot < 0) return vec2(0);
        Texture& t = textures[size_t(slot)];
        if (t.kind != Kind::RenderTexture) return vec2(t.size);
        // Asked anew on each call, since a camera's target size can change between frames. The
        // first camera with a matching target decides; with none the size is 0, which DrawImage
        // treats as unknown.
        Camera::Enabled(world, cameras);
        for (const Camera* c : cameras)
            if (c->targetTexture == t.renderTexture) return glm::max(c->targetTextureSize, vec2(1));
        return vec2(0);
    }

    // ---- the graphics

    bool EntriesCurrent(const std::vector<Graphic*>& order) const {
        // The stamp covers structural changes, and comparing the pointers below also catches a
        // changed draw order of the same length.
        if (entriesStamp != UiStructureStamp() || order.size() != entries.size()) return false;
        for (size_t i = 0; i < order.size(); ++i)
            if (entries[i].graphic != order[i]) return false;
        return true;
    }

    void RebuildEntries(const std::vector<Graphic*>& order) {
        entriesStamp = UiStructureStamp();
        entries.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            Entry& e = entries[i];
            Graphic* g = order[i];
            // An entry still holding the same graphic keeps its sprite and font slots. Another
            // graphic must start clean, or it would draw with the previous one's textures.
            if (e.graphic != g) e = Entry{};
            e.graphic = g;
            // The casts and component lookup are done here so that Build need not repeat them for
            // each graphic in each frame.
            e.image = dynamic_cast<Image*>(g);
            e.text = dynamic_cast<Text*>(g);
            e.band = g->GetComponent<UiLightBand>();
            const RectTransform* own = g->rectTransform();
            const Canvas* root = own ? own->rootCanvas() : nullptr;
            // Without a root from the RectTransform, walk up through the parents. Each canvas
            // found replaces the last, so the topmost one decides.
            if (!root)
                for (const Transform* t = &g->transform(); t; t = t->parent())
                    if (const Canvas* c = t->object().GetComponent<Canvas>()) root = c;
            // A graphic under no canvas at all counts as screen space and is drawn.
            e.screenSpace = !root || root->isScreenSpace();
        }
    }

    // ---- vertices

    void Emit(int slot, const LocalVertex* polygon, int n, const ScreenMap& map, Color color, CanvasShade shade) {
        // Clipping can leave nothing of a polygon; fewer than three points make no triangle.
        if (n < 3) return;
        std::vector<CanvasVertex>& vertices = owner.vertices_;
        std::vector<uint32_t>& indices = owner.indices_;
        std::vector<CanvasBatch>& batches = owner.batches_;
        const uint32_t base = uint32_t(vertices.size());
        const size_t firstIndex = indices.size();
        vertices.resize(vertices.size() + size_t(n));
        // A polygon of n points makes n - 2 triangles: 4 points need 6 indices, and 6 points need
        // 12.
        indices.resize(firstIndex + size_t(n - 2) * 3);
        // These pointers are taken only after both resizes, which may move the storage.
        CanvasVertex* out = vertices.data() + base;
        uint32_t* index = indices.data() + firstIndex;
        const float shadeValue = float(int(shade));
        // The light goes into each vertex's alpha, so the GPU blends it across the polygon. The
        // clamp absorbs rounding just outside 0 to 1 left by clipping.
        if (shade == CanvasShade::Masked) {
            for (int i = 0; i < n; ++i)
                out[i] = CanvasVertex{map(polygon[i].p), polygon[i].uv,
                                      PackColor(Color{color.r, color.g, color.b, color.a * Clamp01(polygon[i].light)}),
                                      shadeValue};
        } else {
            const uint32_t packed = PackColor(color);
            for (int i = 0; i < n; ++i) out[i] = CanvasVertex{map(polygon[i].p), polygon[i].uv, packed, shadeValue};
        }
        // A fan around the first point, valid because the polygon is convex: with base 8, a quad
        // gives 8, 9, 10 and 8, 10, 11.
        for (int i = 1; i + 1 < n; ++i) {
            *index++ = base;
            *index++ = base + uint32_t(i);
            *index++ = base + uint32_t(i + 1);
        }
        // Only the last batch can be extended, since joining an earlier one would change what is
        // drawn on top. The shade is stored per vertex, so a change of shade does not split a
        // batch.
        if (batches.empty() || batches.back().texture != slot)
            batches.push_back(CanvasBatch{slot, uint32_t(firstIndex), 0});
        batches.back().indexCount += uint32_t(n - 2) * 3;
        ++owner.stats_.quads;
    }

    void Quad(int slot, const Rect& r, vec2 uvMin, vec2 uvMax, const ScreenMap& map, Color color, CanvasShade shade) {
        // The negated tests also reject NaN sizes.
        if (!(r.width > 0) || !(r.height > 0)) return;
        const LocalVertex q[4] = {{r.min(), uvMin, 0},
                                  {{r.x + r.width, r.y}, {uvMax.x, uvMin.y}, 0},
                                  {r.max(), uvMax, 0},
                                  {{r.x, r.y + r.height}, {uvMin.x, uvMax.y}, 0}};
        Emit(slot, q, 4, map, color, shade);
    }

    // The light band over one piece of a picture: the piece (r, with its texture coordinates) cut to
    // each half of the band, brightening from its edges toward its centre line. frame is the
    // rectangle the band's sweep positions refer to.
    void Band(int slot, const Rect& r, vec2 uvMin, vec2 uvMax, const Rect& frame, const LightBand& band, float alpha,
              const ScreenMap& map) {
        // Beyond skipping empty pieces, this guards the divisions below by the frame's size and by
        // half the band's width.
        if (!(r.width > 0) || !(r.height > 0) || !(frame.width > 0) || !(frame.height > 0) || !(band.width > 0)) return;
        // Sweep position d(p) = dot(p, axis) + offset, as UiLightBand defines it.
        const vec2 axis(0.5f / frame.width, 0.5f / frame.height);
        // Makes d 0 at the frame's minimum corner and 1 at its maximum. In a 200 by 100 frame at
        // the origin, the axis is (0.0025, 0.005), and the point (100, 50) gives 0.25 + 0.25 =
        // 0.5.
        const float offset = -glm::dot(frame.min(), axis);
        const LocalVertex piece[4] = {{r.min(), uvMin, 0},
                                      {{r.x + r.width, r.y}, {uvMax.x, uvMin.y}, 0},
                                      {r.max(), uvMax, 0},
                                      {{r.x, r.y + r.height}, {uvMin.x, uvMax.y}, 0}};
        const float half = band.width * 0.5f;
        Color color = band.color;
        color.a *= alpha;
        // The halves are separate polygons so that vertices lie on the centre line. In a single
        // polygon, interpolation from edge to edge would miss the peak there.
        for (int side = 0; side < 2; ++side) {
            const float lo = side == 0 ? band.center - half : band.center;
            const float hi = side == 0 ? band.center : band.center + half;
            // Four corners plus at most one more for each of the two cuts make 6, so 8 is enough.
            LocalVertex a[8], b[8];
            int n = ClipPolygon(piece, 4, axis, offset - lo, a);  // d >= lo
            n = ClipPolygon(a, n, -axis, hi - offset, b);         // d <= hi
            for (int i = 0; i < n; ++i) {
                const float d = glm::dot(b[i].p, axis) + offset;
                // For centre 0.5 and width 0.2 the halves cover 0.4 to 0.5 and 0.5 to 0.6, and d =
                // 0.45 gives a light of 0.5. The light is linear in position, so interpolation
                // between the vertices is exact.
                b[i].light = side == 0 ? (d - lo) / half : (hi - d) / half;
            }
            Emit(slot, b, n, map, color, CanvasShade::Masked);
        }
    }

    void DrawImage(Entry& e, const Rect& rect, const ScreenMap& map, Color color) {
        const Image& image = *e.image;
        // The slot is looked up only when the name changes. A broken sprite therefore keeps its -1
        // until then, and a new entry's empty name already matches an image without a sprite.
        if (e.sprite != image.sprite) {
            e.sprite = image.sprite;
            e.spriteSlot = SpriteSlot(image);
        }
        const int slot = e.spriteSlot >= 0 ? e.spriteSlot : BuiltinOrWhite();
        const bool plain = e.spriteSlot < 0;
        const vec2 whiteUv = WhiteUv();
        // A plain rectangle uses the same texture point at both corners, so the whole quad samples
        // one opaque texel and shows the pure colour.
        vec2 uvMin = plain ? whiteUv : vec2(0), uvMax = plain ? whiteUv : vec2(1);
        const bool visible = color.a > 0;
        LightBand band;
        // CurrentBand fills band, so band may be read only when banded is true.
        const bool banded = visible && e.band && e.band->isActiveAndEnabled() && e.band->CurrentBand(band);

        if (image.imageType == ImageType::Sliced && !plain) {
            const vec2 size = SizeOf(e.spriteSlot);
            // The border holds left, bottom, right and top in x, y, z and w, with negative values
            // taken as 0. One picture pixel is drawn as one local unit.
            vec4 border = glm::max(image.border, vec4(0));
            // With an unknown picture size or no border at all, the code falls through to the
            // single quad below.
            if (size.x > 0 && size.y > 0 && (border.x + border.z > 0 || border.y + border.w > 0)) {
                // Corners keep their size, unless the rectangle is too small for both of a pair.
                const float fx = border.x + border.z > rect.width ? rect.width / (border.x + border.z) : 1.0f;
                // Borders of 30 and 30 in a height of 40 scale by 40 / 60, so each is drawn 20
                // high and the middle row gets no height.
                const float fy = border.y + border.w > rect.height ? rect.height / (border.y + border.w) : 1.0f;
                const float xs[4] = {rect.x, rect.x + border.x * fx, rect.x + rect.width - border.z * fx,
                                     rect.x + rect.width};
                const float ys[4] = {rect.y, rect.y + border.y * fy, rect.y + rect.height - border.w * fy,
                                     rect.y + rect.height};
                // The texture cuts ignore fx and fy, so a squeezed corner still shows its whole
                // part of the picture. A picture 64 wide with borders of 16 is cut at 0.25 and
                // 0.75.
                const float us[4] = {0, border.x / size.x, 1 - border.z / size.x, 1};
                const float vs[4] = {0, border.y / size.y, 1 - border.w / size.y, 1};
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col) {
                        const Rect cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
                        const vec2 cellMin(us[col], vs[row]), cellMax(us[col + 1], vs[row + 1]);
                        if (visible) Quad(slot, cell, cellMin, cellMax, map, color, CanvasShade::Textured);
                        // The frame is the whole rectangle and not the cell, so the band runs
                        // unbroken across all nine cells. Cells without area are dropped inside
                        // Quad and Band.
                        if (banded) Band(slot, cell, cellMin, cellMax, rect, band, color.a, map);
                    }
                return;
            }
        }

        Rect drawn = rect;
        if (image.preserveAspect && !plain && image.imageType != ImageType::Sliced) {
            const vec2 size = SizeOf(e.spriteSlot);
            if (size.x > 0 && size.y > 0 && rect.width > 0 && rect.height > 0) {
                const float pictureRatio = size.x / size.y, rectRatio = rect.width / rect.height;
                const vec2 pivot = e.graphic->rectTransform() ? e.graphic->rectTransform()->pivot() : vec2(0.5f);
                // The rectangle is wider than the picture, so the width shrinks and the pivot
                // shares out the spare room. A square picture in 200 by 100 is drawn 100 wide,
                // moved right by 50 with a pivot of 0.5.
                if (rectRatio > pictureRatio) {
                    const float w = rect.height * pictureRatio;
                    drawn.x += (rect.width - w) * pivot.x;
                    drawn.width = w;
                } else {
                    // Otherwise the height shrinks in the same way; equal ratios also come here
                    // and leave the rectangle as it was.
                    const float h = rect.width / pictureRatio;
                    drawn.y += (rect.height - h) * pivot.y;
                    drawn.height = h;
                }
            }
        }
        Rect filled = drawn;
        if (image.imageType == ImageType::Filled) {
            // A NaN or infinite amount counts as empty. The width is then 0, and Quad and Band
            // emit nothing.
            const float f = std::isfinite(image.fillAmount) ? Clamp01(image.fillAmount) : 0.0f;
            filled.width = drawn.width * f;
            // The texture range is cut by the same fraction, so the picture is uncovered from the
            // left and not squashed.
            if (!plain) uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * f;
        }
        if (visible) Quad(slot, filled, uvMin, uvMax, map, color, CanvasShade::Textured);
        // The frame is the unfilled rectangle, so the band keeps its course while the fill amount
        // changes.
        if (banded) Band(slot, filled, uvMin, uvMax, drawn, band, color.a, map);
    }

    void DrawText(Entry& e, const Rect& rect, const ScreenMap& map, Color color) {
        const Text& text = *e.text;
        if (text.text.empty() || !(color.a > 0)) return;
        // Unlike a sprite, a font without a slot is looked up again on each Build.
        if (e.fontSlot < 0 || e.font != text.font) {
            e.font = text.font;
            e.fontSlot = TextFont(text);
        }
        if (e.fontSlot < 0) return;
        // The reference stays valid through the loop, because Quad adds no texture slots.
        const FontAtlas& font = *textures[size_t(e.fontSlot)].font;
        font.Layout(text.text, rect, TextSettings{float(text.fontSize), text.alignment, text.wordWrap}, layout);
        for (const GlyphQuad& q : layout.glyphs)
            Quad(e.fontSlot, q.rect, q.uvMin, q.uvMax, map, color, CanvasShade::Text);
    }

    int BuiltinOrWhite() {
        // This and WhiteUv both decide by BuiltinFont, so the coordinates belong to the texture
        // chosen. Taking the texel from the font atlas lets plain rectangles share a batch with
        // text in the built-in face.
        const int font = BuiltinFont();
        return font >= 0 ? font : kWhiteSlot;
    }
    vec2 WhiteUv() {
        const int font = BuiltinFont();
        return font >= 0 ? textures[size_t(font)].font->whiteUv() : vec2(0.5f);
    }
    // Kept apart from -1, which means that no slot was found. It is not an index into textures.
    static constexpr int kWhiteSlot = -2;  // the 1x1 opaque texture

    void Build() {
        // Clearing keeps the vectors' storage, so later frames can reuse it.
        owner.vertices_.clear();
        owner.indices_.clear();
        owner.batches_.clear();
        Stats& stats = owner.stats_;
        stats.graphics = stats.quads = stats.batches = 0;
        owner.screen_ = ScreenSizeOf(world);
        EventSystem* events = EventSystem::Of(world);
        // Without an EventSystem the lists stay empty, and Submit then draws nothing.
        if (!events) return;
        // The layout is updated before the order and rectangles are read, so they do not come from
        // an older layout.
        events->UpdateLayout();
        const std::vector<Graphic*>& order = events->drawOrder();
        if (!EntriesCurrent(order)) RebuildEntries(order);
        // i serves both lists: entries follow the draw order, which also indexes drawRect. Later
        // entries cover earlier ones.
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            e.firstVertex = uint32_t(owner.vertices_.size());
            e.vertexCount = 0;
            // Skipped graphics keep a count of 0, so VerticesOf does not find them.
            if (!e.screenSpace || !(e.image || e.text)) continue;
            const Rect& rect = events->drawRect(i);
            const mat4& m = e.graphic->transform().localToWorld();
            // Takes the x and y parts of the matrix's first two columns and of its translation
            // column; depth is dropped.
            const ScreenMap map{vec2(m[0]), vec2(m[1]), vec2(m[3])};
            const Color color = e.graphic->displayedColor();
            if (e.image)
                DrawImage(e, rect, map, color);
            else
                DrawText(e, rect, map, color);
            e.vertexCount = uint32_t(owner.vertices_.size()) - e.firstVertex;
            if (e.vertexCount) ++stats.graphics;
        }
        stats.batches = int(owner.batches_.size());
    }

    // ---- GL

    bool PrepareGl() {
        // Called from the first Submit that has something to draw, because a GL context must be
        // current by then.
        if (glTried) return glReady;
        glTried = true;
        std::string error;
        if (!program.Build("canvas", kCanvasVertex, kCanvasFragment, error)) {
            LogError("canvas: " + error);
            return false;
        }
        screenUniform = program.Uniform("uScreen");
        textureUniform = program.Uniform("uTexture");
        vao.Create();
        vertexBuffer.Create();
        indexBuffer.Create();
        vao.Bind();
        // The vertex buffer must be bound before the attributes are set, since each attribute
        // records the buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.id());
        const GLsizei stride = sizeof(CanvasVertex);
        gl::VertexArray::Attribute(kPositionAttribute, 2, stride, offsetof(CanvasVertex, position));
        gl::VertexArray::Attribute(kUvAttribute, 2, stride, offsetof(CanvasVertex, uv));
        // The four bytes are normalised, so 255 reaches the shader as 1.0, matching PackColor.
        gl::VertexArray::Attribute(kColorAttribute, 4, stride, offsetof(CanvasVertex, color), 0, GL_UNSIGNED_BYTE,
                                   true);
        gl::VertexArray::Attribute(kShadeAttribute, 1, stride, offsetof(CanvasVertex, shade));
        glBindVertexArray(0);
        const uint8_t opaque = 255;
        white.Create(1, 1, gl::Texture::Format{GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_NEAREST, GL_CLAMP_TO_EDGE}, &opaque);
        // Works on the texture bound to GL_TEXTURE_2D, so it must follow the creation of that
        // texture directly.
        SwizzleToAlpha();
        glReady = true;
        return true;
    }

    // One-channel textures read as white with that channel as alpha.
    static void SwizzleToAlpha() {
        // Lets the shader treat such textures like pictures: colour times texture gives the plain
        // colour with the stored value as alpha, and text finds its distance in the alpha channel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }

    // The GL texture of a slot, uploading it the first time; 0 when there is none yet.
    GLuint TextureId(int slot) {
        // Tested first, because the white slot is negative and would index outside textures.
        if (slot == kWhiteSlot) return white.id();
        Texture& t = textures[size_t(slot)];
        switch (t.kind) {
            case Kind::RenderTexture: {
                const Renderer* renderer = world.service<Renderer>();
                // Asked of the Renderer at each draw and not stored here, as the texture belongs
                // to it.
                return renderer ? renderer->RenderTextureId(t.renderTexture) : 0;
            }
            case Kind::Font:
                if (!t.gl) {
                    t.gl.Create(t.size.x, t.size.y,
                                gl::Texture::Format{GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_LINEAR, GL_CLAMP_TO_EDGE},
                                t.font->pixels().data());
                    SwizzleToAlpha();
                }
                return t.gl.id();
            case Kind::Sprite:
                if (!t.gl) {
                    t.gl.Create(t.size.x, t.size.y, gl::Texture::Format{}, t.pixels.data());
                    // This filter needs the complete mipmap chain generated on the next line;
                    // without it the texture could not be sampled properly. Smaller levels smooth
                    // pictures drawn below their own size.
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                    glGenerateMipmap(GL_TEXTURE_2D);
                    // Swapping with an empty vector releases the memory, which clear() would keep.
                    // The size remains in the slot for SizeOf.
                    std::vector<uint8_t>().swap(t.pixels);
                }
                return t.gl.id();
        }
        return 0;
    }

    void Submit(glm::ivec2 drawableSize) {
        Stats& stats = owner.stats_;
        stats.drawCalls = 0;
        const glm::ivec2 size = glm::max(drawableSize, glm::ivec2(1));
        // An empty frame returns before any GL work, so the shader is not built until it is
        // needed.
        if (owner.indices_.empty() || !PrepareGl()) return;
        vertexBuffer.Upload(GL_ARRAY_BUFFER, owner.vertices_.size() * sizeof(CanvasVertex), owner.vertices_.data());
        indexBuffer.Upload(GL_ELEMENT_ARRAY_BUFFER, owner.indices_.size() * sizeof(uint32_t), owner.indices_.data());
        glViewport(0, 0, size.x, size.y);
        // The batches are drawn back to front in draw order, so depth must neither reject them nor
        // be written by them.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5
        // + 0.5 x 0.5 = 0.75, where the colour factors would give 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        program.Use();
        // This is the screen size Build laid out for, not the drawable size. A layout 800 wide
        // therefore fills a drawable 1600 pixels wide at twice the scale.
        glUniform2f(screenUniform, owner.screen_.x, owner.screen_.y);
        glUniform1i(textureUniform, 0);
        vao.Bind();
        // The index buffer binding is part of the vertex array's state, so it is made after the
        // array is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.id());
        glActiveTexture(GL_TEXTURE0);
        for (const CanvasBatch& b : owner.batches_) {
            const GLuint id = TextureId(b.texture);
            if (!id) continue;  // a render texture no camera has drawn yet
            glBindTexture(GL_TEXTURE_2D, id);
            // With an element buffer bound, the last argument is a byte offset: first index 6
            // becomes byte 24.
            glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
            ++stats.drawCalls;
        }
        // Unbinds the vertex array so that later buffer bindings cannot change it, then turns
        // blending off and depth writes back on.
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        stats.bufferAllocations = vertexBuffer.allocations() + indexBuffer.allocations();
    }
};

CanvasRenderer::CanvasRenderer(World& world) : impl_(std::make_unique<Impl>(world, *this)), world_(world) {
    // Room for 1024 quads at 4 vertices and 6 indices each; the vectors grow beyond that when
    // needed.
    vertices_.reserve(4096);
    indices_.reserve(6144);
    batches_.reserve(64);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
CanvasRenderer::~CanvasRenderer() = default;

void CanvasRenderer::Build() { impl_->Build(); }
void CanvasRenderer::Submit(glm::ivec2 drawableSize) { impl_->Submit(drawableSize); }

// The stages in their required order. Calling Submit again on its own redraws the last built
// frame.
void CanvasRenderer::Draw(glm::ivec2 drawableSize) {
    Build();
    Submit(drawableSize);
}

const std::string& CanvasRenderer::TextureName(int slot) const {
    // Static because a reference is returned. Negative and out-of-range slots also get this name.
    // A reference to a slot's own name holds only until another slot is added, which may move the
    // table.
    static const std::string white = "white";
    if (slot < 0 || size_t(slot) >= impl_->textures.size()) return white;
    return impl_->textures[size_t(slot)].name;
}

bool CanvasRenderer::VerticesOf(const Graphic& graphic, uint32_t& first, uint32_t& count) const {
    // Searches the entries in draw order. When the graphic produced no vertices, first and count
    // are left untouched.
    for (const Impl::Entry& e : impl_->entries)
        if (e.graphic == &graphic && e.vertexCount > 0) {
            first = e.firstVertex;
            count = e.vertexCount;
            return true;
        }
    return false;
}

}  // namespace kw
