/*
 * Translates between recording text and PlayerInput lists, strictly in both directions. LoadAsset
 * reads a content file and hands its text to Parse, which runs a RecordingReader over the JSON
 * tree; Format writes text that follows the same key set and number order. The reader's checks
 * return false at the first problem, and that false travels up unchanged while key and problem
 * keep the details for the message. A failed parse yields no records at all, not the ones read
 * before the problem.
 */
#include "game/ragdoll/InputRecorderSO.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/JsonNumbers.h"

namespace kw {
namespace {

// The bool keys of a record, in its order.
struct Flag {
    const char* key;
    bool PlayerInput::*member;
};
// Reader and writer both loop over this table, so a flag added here is at once required in files
// and written by Format; existing files without it would then be refused.
constexpr Flag kFlags[] = {{"wUp", &PlayerInput::wUp},   {"wDown", &PlayerInput::wDown}, {"sUp", &PlayerInput::sUp},
                           {"sDown", &PlayerInput::sDown}, {"a", &PlayerInput::a},         {"d", &PlayerInput::d}};

// Reads a recording, stopping at its first problem, which it keeps with the key it is at.
class RecordingReader {
public:
    std::string key, problem;

    // Returns false so that a check can record its problem and leave in one statement.
    bool Fail(std::string at, std::string what) {
        key = std::move(at);
        problem = std::move(what);
        return false;
    }
    // The message is built only when ok is false.
    bool Expect(bool ok, const std::string& at, const char* expected, const Json& j) {
        return ok || Fail(at, std::string("expected ") + expected + ", got " + DescribeJsonType(j));
    }
    bool Numbers(const Json& j, const std::string& at, float* out, size_t n, const char* expected) {
        // A wrong length is tested first because the general message names just the JSON type, and
        // "got an array" would not explain an array of 2 where 3 are needed.
        if (j.is_array() && j.size() != n)
            return Fail(at, std::string("expected ") + expected + ", got an array of " + std::to_string(j.size()));
        if (!Expect(j.is_array(), at, expected, j)) return false;
        for (size_t i = 0; i < n; ++i) {
            const std::string element = at + "[" + std::to_string(i) + "]";
            if (!Expect(j[i].is_number(), element, "a number", j[i])) return false;
            // Checked as a double before narrowing: 1e39 is a valid double but lies beyond a
            // float's largest value, about 3.4e38.
            if (!detail::FitsFloat(j[i].get<double>()))
                return Fail(element, j[i].dump() + " is not a finite number within a float's range");
            out[i] = j[i].get<float>();
        }
        return true;
    }
    bool Record(const Json& j, const std::string& at, PlayerInput& out) {
        if (!Expect(j.is_object(), at, "an object of wUp, wDown, sUp, sDown, a, d, pos and rot", j)) return false;
        // Unknown keys are looked for before missing ones, so a misspelt "wup" is reported under
        // its own name and not as a missing wUp.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = it.key() == "pos" || it.key() == "rot";
            for (const Flag& flag : kFlags) known = known || it.key() == flag.key;
            if (!known) return Fail(at + "." + it.key(), "a record has no key '" + it.key() + "'");
        }
        for (const Flag& flag : kFlags) {
            const std::string k = at + "." + flag.key;
            // Looking up an absent key in a const JSON object is undefined, so contains has to
            // come before each lookup.
            if (!j.contains(flag.key)) return Fail(k, "missing; a record needs every key");
            if (!Expect(j[flag.key].is_boolean(), k, "true or false", j[flag.key])) return false;
            out.*flag.member = j[flag.key].get<bool>();
        }
        if (!j.contains("pos")) return Fail(at + ".pos", "missing; a record needs every key");
        // Numbers writes through a plain float pointer, which relies on x, y and z lying next to
        // each other in pos.
        if (!Numbers(j["pos"], at + ".pos", &out.pos.x, 3, "an array of 3 numbers [x, y, z]")) return false;
        if (!j.contains("rot")) return Fail(at + ".rot", "missing; a record needs every key");
        // The file has w first; going through q and the constructor keeps that order independent
        // of how quat stores its members.
        float q[4];
        if (!Numbers(j["rot"], at + ".rot", q, 4, "an array of 4 numbers [w, x, y, z]")) return false;
        out.rot = quat(q[0], q[1], q[2], q[3]);
        // Only a zero length is refused. [2, 0, 0, 0] passes and is kept as it is, not normalised.
        if (!(glm::length(out.rot) > 0)) return Fail(at + ".rot", "a rotation cannot be the zero quaternion");
        return true;
    }
    bool Recording(const Json& j, std::vector<PlayerInput>& out) {
        if (!Expect(j.is_object(), "", "an object with \"format\" and \"playerInputs\"", j)) return false;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "format" && it.key() != "playerInputs")
                return Fail(it.key(), "a recording has no key '" + it.key() + "'");
        if (!j.contains("format")) return Fail("format", std::string("missing; expected \"") + InputRecorderSO::kFormat + "\"");
        const Json& format = j["format"];
        if (!format.is_string() || format.get<std::string>() != InputRecorderSO::kFormat)
            return Fail("format", std::string("expected \"") + InputRecorderSO::kFormat + "\", got " + format.dump());
        if (!j.contains("playerInputs")) return Fail("playerInputs", "missing; expected a list of records");
        const Json& list = j["playerInputs"];
        if (!Expect(list.is_array(), "playerInputs", "a list of records", list)) return false;
        // Sized up front so that each record is filled in place; after a failure the rest hold
        // defaults, and Parse drops the whole list.
        out.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            if (!Record(list[i], "playerInputs[" + std::to_string(i) + "]", out[i])) return false;
        return true;
    }
};

// A content path from its "recordings" folder on, as scenes name it; else the whole path.
std::string DisplayName(const std::filesystem::path& file) {
    std::vector<std::string> parts;
    for (const auto& part : file) parts.push_back(part.string());
    // Searches from the end, so the last "recordings" folder wins:
    // "/recordings/game/recordings/erkek.json" is shown as "recordings/erkek.json". The test i-- >
    // 0 lets the unsigned index stop after 0 without wrapping.
    for (size_t i = parts.size(); i-- > 0;)
        if (parts[i] == "recordings") {
            std::string shown = parts[i];
            for (size_t k = i + 1; k < parts.size(); ++k) shown += "/" + parts[k];
            return shown;
        }
    return file.generic_string();
}

}  // namespace

std::optional<std::vector<PlayerInput>> InputRecorderSO::Parse(const std::string& text, const std::string& name,
                                                               std::string& error) {
    std::string why;
    // Text with a NUL character is refused without being parsed; why then stays empty and the
    // message ends at "not valid JSON".
    std::optional<Json> j = text.find('\0') == std::string::npos ? ParseJson(text, why) : std::nullopt;
    if (!j) {
        error = name + ": not valid JSON" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
    }
    RecordingReader reader;
    std::vector<PlayerInput> records;
    if (!reader.Recording(*j, records)) {
        // The key is empty when the top level itself is not an object, and its part of the message
        // is then left out.
        error = name + ": " + (reader.key.empty() ? "" : reader.key + ": ") + reader.problem;
        return std::nullopt;
    }
    return records;
}

std::string InputRecorderSO::Format(const std::vector<PlayerInput>& records) {
    // One record a line, its keys in the record's order: long recordings stay readable.
    std::string text = std::string("{\"format\": \"") + kFormat + "\", \"playerInputs\": [";
    for (size_t i = 0; i < records.size(); ++i) {
        const PlayerInput& p = records[i];
        text += std::string(i ? "," : "") + "\n  {";
        // Empty for the first flag only; pos and rot bring their own leading comma.
        const char* separator = "";
        for (const Flag& flag : kFlags) {
            text += std::string(separator) + "\"" + flag.key + "\": " + (p.*flag.member ? "true" : "false");
            separator = ", ";
        }
        text += ", \"pos\": " + Json::array({p.pos.x, p.pos.y, p.pos.z}).dump();
        // Written w first, the order in which Record reads it back.
        text += ", \"rot\": " + Json::array({p.rot.w, p.rot.x, p.rot.y, p.rot.z}).dump() + "}";
    }
    // An empty list closes on the same line, as "playerInputs": []}, because no record has opened
    // a new one.
    return text + (records.empty() ? "]}\n" : "\n]}\n");
}

std::shared_ptr<const InputRecorderSO> InputRecorderSO::LoadAsset(const std::string& file, std::string& error) {
    // The same short name goes to the reading and the parsing, so both kinds of error name the
    // file alike.
    const std::string name = DisplayName(file);
    std::optional<std::string> text = ReadFile(file, name, error);
    if (!text) return nullptr;
    auto records = Parse(*text, name, error);
    if (!records) return nullptr;
    auto asset = std::make_shared<InputRecorderSO>();
    asset->playerInputs = std::move(*records);
    return asset;
}

}  // namespace kw
