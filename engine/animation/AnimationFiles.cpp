/*
 * Checks JSON values for the animation readers and words the errors. A FileReader belongs to one
 * file: each typed check either stores the value and returns true, or adds a message through Fail
 * and returns false, leaving the caller to decide whether to go on. Key and Index build the key
 * paths those messages carry, DisplayName shortens the file name they start with, and
 * ResolveRelative turns a path written in one file into a path on disk.
 */
#include "engine/animation/AnimationFiles.h"
#include "engine/core/Files.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonNumbers.h"

namespace kw::animation {

std::string FileReader::Joined() const {
    std::string s;
    for (const std::string& e : errors_) s += (s.empty() ? "" : "\n") + e;
    return s;
}

// Only records the message and does not stop the reading; any recorded message makes ok() false
// for good.
void FileReader::Fail(const std::string& key, const std::string& message) {
    errors_.push_back(file_ + (key.empty() ? "" : ": key '" + key + "'") + ": " + message);
}

bool FileReader::IsObject(const Json& j, const std::string& key) {
    if (j.is_object()) return true;
    Fail(key, "expected an object, got " + DescribeJsonType(j));
    return false;
}

bool FileReader::IsArray(const Json& j, const std::string& key) {
    if (j.is_array()) return true;
    Fail(key, "expected a list, got " + DescribeJsonType(j));
    return false;
}

// The caller must have checked IsObject first, since it.key() is valid only when iterating an
// object.
bool FileReader::OnlyKeys(const Json& object, const std::string& key, std::initializer_list<std::string_view> allowed) {
    bool ok = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (std::string_view a : allowed) known = known || it.key() == a;
        if (!known) {
            Fail(Key(key, it.key()), "unknown key");
            ok = false;
        }
    }
    return ok;
}

// The range is tested on the double before narrowing to float, and out keeps its old value when a
// test fails. Whole numbers such as 2 are accepted as well.
bool FileReader::Number(const Json& j, const std::string& key, float& out) {
    if (!j.is_number()) {
        Fail(key, "expected a finite number, got " + DescribeJsonType(j));
        return false;
    }
    if (!detail::FitsFloat(j.get<double>())) {
        Fail(key, j.dump() + " is out of range for a float");
        return false;
    }
    out = j.get<float>();
    return true;
}

// A number written with a fraction, even 3.0, is parsed as floating point and refused here.
bool FileReader::Integer(const Json& j, const std::string& key, int& out) {
    if (!j.is_number_integer()) {
        Fail(key, "expected a 32-bit integer, got " + DescribeJsonType(j));
        return false;
    }
    if (!detail::FitsInteger<int>(j)) {
        Fail(key, j.dump() + " is out of range for a 32-bit integer");
        return false;
    }
    out = j.get<int>();
    return true;
}

bool FileReader::Bool(const Json& j, const std::string& key, bool& out) {
    if (!j.is_boolean()) {
        Fail(key, "expected true or false, got " + DescribeJsonType(j));
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool FileReader::String(const Json& j, const std::string& key, std::string& out) {
    if (!j.is_string()) {
        Fail(key, "expected a string, got " + DescribeJsonType(j));
        return false;
    }
    out = j.get<std::string>();
    return true;
}

// A wrong shape and a value out of range get separate messages, since a list of the right length
// may still hold a number that is too large.
bool FileReader::Numbers(const Json& j, const std::string& key, float* out, size_t count) {
    switch (detail::ReadNumbers(j, out, count)) {
        case detail::NumbersRead::Read: return true;
        case detail::NumbersRead::WrongShape:
            Fail(key, "expected an array of " + std::to_string(count) + " finite numbers, got " + DescribeJsonType(j));
            break;
        case detail::NumbersRead::OutOfRange: Fail(key, j.dump() + " has a number out of range for a float"); break;
    }
    return false;
}

// Nests with Index: "curves[0]" and "path" give "curves[0].path", while an empty parent adds no
// leading dot.
std::string Key(const std::string& parent, std::string_view child) {
    return parent.empty() ? std::string(child) : parent + "." + std::string(child);
}

std::string Index(const std::string& parent, size_t index) { return parent + "[" + std::to_string(index) + "]"; }

std::string DisplayName(const std::filesystem::path& file) {
    std::vector<std::string> parts;
    for (const auto& p : file) parts.push_back(p.string());
    // Searches from the end, so the innermost "animators" folder counts:
    // "a/animators/b/animators/lever.json" gives "animators/lever.json". The i + 1 test passes
    // over a file that is itself called "animators".
    for (size_t i = parts.size(); i-- > 0;)
        if (parts[i] == "animators" && i + 1 < parts.size()) {
            std::string s;
            for (size_t k = i; k < parts.size(); ++k) s += (k > i ? "/" : "") + parts[k];
            return s;
        }
    return file.generic_string();
}

std::optional<std::filesystem::path> ResolveRelative(const std::filesystem::path& fromFile, const std::string& relative,
                                                     std::string& why) {
    if (relative.empty()) {
        why = "the path is empty";
        return std::nullopt;
    }
    std::filesystem::path rel(relative);
    // The leading slash and the colon are tested separately because is_absolute depends on the
    // platform: on Windows "/x" and "C:x" are not absolute paths.
    if (rel.is_absolute() || relative.front() == '/' || relative.find('\\') != std::string::npos ||
        relative.find(':') != std::string::npos) {
        why = "'" + relative + "' must be a path relative to this file's folder, with forward slashes";
        return std::nullopt;
    }
    // Compares whole path components, so a name like "a..b.json" is still allowed.
    for (const auto& part : rel)
        if (part == "..") {
            why = "'" + relative + "' may not leave this file's folder (no \"..\")";
            return std::nullopt;
        }
    // Only joins the paths and does not look for the file: "clips/open.json" named in
    // "animators/lever.json" gives "animators/clips/open.json".
    return fromFile.parent_path() / rel;
}

}  // namespace kw::animation
