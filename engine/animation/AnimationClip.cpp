/*
 * Turns clip JSON into keyframed curves and evaluates them at a time. LoadAsset reads the file and
 * hands its JSON to ReadClip, which checks the top level and calls ReadCurve for each curve;
 * problems gather in one FileReader, so a single load can report many of them. A clip comes out
 * only if every check passed, and each of its curves then has at least one key with times strictly
 * increasing. Sample relies on that order.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/animation/AnimationFiles.h"

namespace kw {

// Finds the pair of keys around time and blends between them. With times 0, 0.5 and 2, a time of 1
// gives i = 1 and f = 0.5 / 1.5, a third of the way from the second key to the third.
vec4 AnimationCurve::Sample(float time) const {
    const size_t n = times.size();
    if (n == 0) return vec4(0);
    if (n == 1 || time <= times[0]) return values[0];
    if (time >= times[n - 1]) return values[n - 1];
    // The early returns leave a time strictly between the first and last key, so upper_bound finds
    // neither the beginning nor the end. Both i and i + 1 are valid, and times[i + 1] is greater
    // than time, so the division below has a positive divisor.
    size_t i = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    float f = (time - times[i]) / (times[i + 1] - times[i]);
    if (property == CurveProperty::Rotation)
        return QuatToVec4(glm::slerp(Vec4ToQuat(values[i]), Vec4ToQuat(values[i + 1]), f));
    return values[i] + (values[i + 1] - values[i]) * f;
}

void AnimationCurve::AddKey(float time, vec3 value) {
    times.push_back(time);
    values.push_back(vec4(value, 0));
}

void AnimationCurve::AddKey(float time, quat value) {
    vec4 v = QuatToVec4(glm::normalize(value));
    // q and -q are the same rotation, but blending towards the far sign would take the long way
    // round. After an identity key, a key with w = -0.996 is stored negated, with w = 0.996.
    if (!values.empty() && glm::dot(values.back(), v) < 0) v = -v;
    times.push_back(time);
    values.push_back(v);
}

float AnimationClip::ClipTime(float seconds) const {
    // A clip of no length has nothing to wrap or clamp to, so its time stays at 0.
    if (length <= 0) return 0;
    if (loop) return Repeat(seconds, length);
    return std::clamp(seconds, 0.0f, length);
}

// The reference points into the curves vector, so adding another curve may invalidate it; fill one
// curve before adding the next.
AnimationCurve& AnimationClip::AddCurve(std::string path, CurveProperty property) {
    AnimationCurve& c = curves.emplace_back();
    c.path = std::move(path);
    c.property = property;
    return c;
}

namespace animation {

// Reports through r and mostly carries on after a fault, so that one load lists the other faults
// of the curve too. A false result means the caller must drop the curve, which may be partly
// filled.
static bool ReadCurve(const Json& j, const std::string& key, AnimationCurve& curve, FileReader& r) {
    if (!r.IsObject(j, key)) return false;
    bool ok = r.OnlyKeys(j, key, {"path", "property", "keys"});
    // Presence is tested first because operator[] on a const JSON object requires the key to
    // exist.
    if (!j.contains("path")) {
        r.Fail(key, "a curve needs a \"path\" (\"\" for the animated object itself)");
        ok = false;
    } else if (r.String(j["path"], Key(key, "path"), curve.path)) {
        // The empty path passes all three tests and means the animated object; "/Arm", "Arm/" and
        // "Arm//Hand" are refused.
        if (curve.path.starts_with('/') || curve.path.ends_with('/') || curve.path.find("//") != std::string::npos) {
            r.Fail(Key(key, "path"), "'" + curve.path + "' is not a path of child names like \"Arm/Hand\"");
            ok = false;
        }
    } else {
        ok = false;
    }
    std::string property;
    if (!j.contains("property")) {
        r.Fail(key, "a curve needs a \"property\": \"position\", \"rotation\" or \"scale\"");
        ok = false;
    } else if (r.String(j["property"], Key(key, "property"), property)) {
        if (property == "position")
            curve.property = CurveProperty::Position;
        else if (property == "rotation")
            curve.property = CurveProperty::Rotation;
        else if (property == "scale")
            curve.property = CurveProperty::Scale;
        else {
            r.Fail(Key(key, "property"), "'" + property + "' is not one of position, rotation, scale");
            ok = false;
        }
    } else {
        ok = false;
    }
    std::string keysKey = Key(key, "keys");
    if (!j.contains("keys")) {
        r.Fail(key, "a curve needs \"keys\": [[time, [x, y, z]], ...]");
        return false;
    }
    const Json& keys = j["keys"];
    if (!r.IsArray(keys, keysKey)) return false;
    if (keys.empty()) {
        r.Fail(keysKey, "a curve needs at least one key");
        return false;
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string k = Index(keysKey, i);
        const Json& e = keys[i];
        if (!e.is_array() || e.size() != 2) {
            r.Fail(k, "expected a key [time, [x, y, z]], got " + DescribeJsonType(e));
            ok = false;
            continue;
        }
        float t = 0;
        vec3 v(0);
        if (!r.Number(e[0], Index(k, 0), t) || !r.Numbers(e[1], Index(k, 1), &v.x, 3)) {
            ok = false;
            continue;
        }
        if (t < 0) {
            r.Fail(Index(k, 0), "a key's time may not be negative");
            ok = false;
            continue;
        }
        // The comparison is with the last accepted key, as refused ones are not stored. Of the
        // times 0, 0.5, 0.5, 1 only the third is reported.
        if (!curve.times.empty() && t <= curve.times.back()) {
            r.Fail(Index(k, 0),
                   "key times must increase (this one follows " + std::to_string(curve.times.back()) + ")");
            ok = false;
            continue;
        }
        if (curve.property == CurveProperty::Rotation)
            curve.AddKey(t, Euler(v));
        else
            curve.AddKey(t, v);
    }
    return ok;
}

std::shared_ptr<AnimationClip> ReadClip(const Json& j, const std::string& key, bool ownFile, FileReader& r) {
    if (!r.IsObject(j, key)) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    bool ok = ownFile ? r.OnlyKeys(j, key, {"format", "loop", "length", "curves"})
                      : r.OnlyKeys(j, key, {"loop", "length", "curves"});
    if (ownFile) {
        std::string format;
        if (!j.contains("format")) {
            r.Fail(key, "a clip file needs \"format\": \"keyway-clip/1\"");
            ok = false;
        } else if (r.String(j["format"], Key(key, "format"), format) && format != "keyway-clip/1") {
            r.Fail(Key(key, "format"), "'" + format + "' is not \"keyway-clip/1\"");
            ok = false;
        }
    }
    // The reader call stands before && ok so that the value is still checked after an earlier
    // fault.
    if (j.contains("loop")) ok = r.Bool(j["loop"], Key(key, "loop"), clip->loop) && ok;
    bool hasLength = j.contains("length");
    if (hasLength) {
        if (!r.Number(j["length"], Key(key, "length"), clip->length))
            ok = false;
        else if (clip->length < 0) {
            r.Fail(Key(key, "length"), "a clip's length may not be negative");
            ok = false;
        }
    }
    if (j.contains("curves")) {
        const Json& curves = j["curves"];
        std::string curvesKey = Key(key, "curves");
        if (r.IsArray(curves, curvesKey)) {
            clip->curves.reserve(curves.size());
            for (size_t i = 0; i < curves.size(); ++i) {
                AnimationCurve curve;
                std::string k = Index(curvesKey, i);
                if (!ReadCurve(curves[i], k, curve, r)) {
                    ok = false;
                    continue;
                }
                // Two curves for one property of one path would both feed the same transform
                // value, so the pair is refused.
                for (const AnimationCurve& other : clip->curves)
                    if (other.path == curve.path && other.property == curve.property) {
                        r.Fail(k, "a second curve for the same path and property");
                        ok = false;
                    }
                clip->curves.push_back(std::move(curve));
            }
        } else {
            ok = false;
        }
    }
    float lastKey = 0;
    // back() needs a key in each curve, which holds because curves that ReadCurve refused were not
    // added.
    for (const AnimationCurve& c : clip->curves) lastKey = std::max(lastKey, c.times.back());
    if (!hasLength)
        clip->length = lastKey;
    else if (ok && lastKey > clip->length) {
        r.Fail(Key(key, "length"), "keys reach " + std::to_string(lastKey) + " s, beyond the clip's length");
        ok = false;
    }
    return ok ? clip : nullptr;
}

}  // namespace animation

// The stem names the clip, so "animators/clips/open.json" becomes "open".
std::shared_ptr<const AnimationClip> AnimationClip::LoadAsset(const std::string& file, std::string& error) {
    std::string name = animation::DisplayName(file);
    auto j = ReadJsonFile(file, name, error);
    if (!j) return nullptr;
    animation::FileReader r(name);
    auto clip = animation::ReadClip(*j, "", true, r);
    // Both results are tested, so a null clip with no recorded error still gives the caller a
    // message.
    if (!clip || !r.ok()) {
        error = r.ok() ? name + ": not a clip" : r.Joined();
        return nullptr;
    }
    clip->name = std::filesystem::path(file).stem().string();
    return clip;
}

}  // namespace kw
