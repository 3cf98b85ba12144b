#pragma once
// An animation clip: keyframed curves on the local position, rotation and scale of the animated
// object and its descendants, looping or not.
//
// A clip is written inside a controller file (under "clips", see AnimatorController.h) or in a file
// of its own, which adds "format":
//
//   {
//     "format": "keyway-clip/1",            (own files only)
//     "loop": false,                         (optional, default false)
//     "length": 1.0,                         (optional seconds, default the last key's time)
//     "curves": [
//       {"path": "Arm/Hand", "property": "position", "keys": [[0, [0, 0, 0]], [0.5, [0, 1, 0]]]},
//       {"path": "", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}
//     ]
//   }
//
// - "path" names a descendant of the animator's object by child names ("Arm/Hand"); "" is the
//   object itself.
// - "property" is "position", "rotation" or "scale", all local. Rotation keys are Euler degrees in
//   the engine's order (Z, then X, then Y), the same as the "rotation" of scene objects; they are
//   kept as quaternions and interpolated spherically along the shorter arc, so a turn of more than
//   180 degrees between two keys needs a key in between.
// - "keys" are [time, [x, y, z]] pairs with times in seconds, at least one, in strictly increasing
//   order, none beyond the length. Between keys values are interpolated linearly; before the first
//   key and after the last the nearest key's value holds.
// - A looping clip wraps its time into [0, length); one that does not loop stops at its length.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

enum class CurveProperty : uint8_t { Position, Rotation, Scale };

struct AnimationCurve {
    std::string path;
    CurveProperty property = CurveProperty::Position;
    std::vector<float> times;
    // Position and scale in x, y, z; rotations as quaternions (x, y, z, w), each key on the same
    // hemisphere as the one before it.
    std::vector<vec4> values;

    // The value at time seconds (held before the first and after the last key).
    vec4 Sample(float time) const;
    // For clips built in code: keys in increasing time.
    void AddKey(float time, vec3 value);  // positions and scales
    void AddKey(float time, quat value);  // rotations
};

struct AnimationClip {
    static constexpr const char* kAssetName = "animation clip";

    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;

    // A "keyway-clip/1" file; the clip is named after the file's stem. nullptr with the reason in
    // error, which names the file and the key at fault.
    static std::shared_ptr<const AnimationClip> LoadAsset(const std::string& file, std::string& error);

    // Clip time for seconds since the clip started: wrapped when it loops, else held in [0, length].
    float ClipTime(float seconds) const;
    AnimationCurve& AddCurve(std::string path, CurveProperty property);
};

inline vec4 QuatToVec4(const quat& q) { return vec4(q.x, q.y, q.z, q.w); }
inline quat Vec4ToQuat(const vec4& v) { return quat(v.w, v.x, v.y, v.z); }

}  // namespace kw
