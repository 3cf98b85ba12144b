#pragma once
// A data asset holding a list of PlayerInput records: the content file a scene names (an
// "input recording" asset field), and the file beside the settings that keeps what was recorded
// into it. Both are JSON of one format:
//
//   {"format": "keyway-input-recording/1",
//    "playerInputs": [{"wUp": false, "wDown": true, "sUp": false, "sDown": false, "a": false, "d": true,
//                      "pos": [x, y, z], "rot": [w, x, y, z]}, ...]}
//
// Every key of a record is required and no other is allowed; numbers are finite and fit a float;
// rot is a quaternion, w first, not zero. Reading a file that breaks any of this fails with the
// file and the key named ("erkek.json: playerInputs[3].pos: expected ...").
//
// Like every asset it is loaded once and shared by every reference to it; unlike the others it
// is written in play: the records are its one mutable part, which recording appends to.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ragdoll/PlayerInput.h"

namespace kw {

class InputRecorderSO {
public:
    static constexpr const char* kAssetName = "input recording";
    static constexpr const char* kFormat = "keyway-input-recording/1";

    mutable std::vector<PlayerInput> playerInputs;

    static std::shared_ptr<const InputRecorderSO> LoadAsset(const std::string& file, std::string& error);

    // The records of a recording's text; nullopt with "<name>: <key>: <problem>" in error.
    static std::optional<std::vector<PlayerInput>> Parse(const std::string& text, const std::string& name,
                                                         std::string& error);
    // The text of a recording of these records, in the format above.
    static std::string Format(const std::vector<PlayerInput>& records);
};

}  // namespace kw
