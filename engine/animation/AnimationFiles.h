#pragma once
// Reading the animation module's JSON files (controllers, override controllers, clips): located
// error messages in the form the scene files use ("animators/x.json: key 'states[2].to': ..."),
// typed value checks, and the paths that one animation file uses to name another.
// Internal to engine/animation.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Value.h"

namespace kw {
struct AnimationClip;
}

namespace kw::animation {

// Collects the errors of one file, each with the key path of the value at fault.
class FileReader {
public:
    explicit FileReader(std::string fileName) : file_(std::move(fileName)) {}

    const std::string& file() const { return file_; }
    bool ok() const { return errors_.empty(); }
    size_t errorCount() const { return errors_.size(); }
    // Every error, one per line.
    std::string Joined() const;

    // key empty: the file as a whole.
    void Fail(const std::string& key, const std::string& message);

    // Each check reports a wrong shape at key and returns false.
    bool IsObject(const Json& j, const std::string& key);
    bool IsArray(const Json& j, const std::string& key);
    // Every key of the object must be one of allowed; reports each stranger.
    bool OnlyKeys(const Json& object, const std::string& key, std::initializer_list<std::string_view> allowed);
    bool Number(const Json& j, const std::string& key, float& out);
    bool Integer(const Json& j, const std::string& key, int& out);
    bool Bool(const Json& j, const std::string& key, bool& out);
    bool String(const Json& j, const std::string& key, std::string& out);
    bool Numbers(const Json& j, const std::string& key, float* out, size_t count);

private:
    std::string file_;
    std::vector<std::string> errors_;
};

// "parent.child", or "child" at the top.
std::string Key(const std::string& parent, std::string_view child);
// "parent[index]".
std::string Index(const std::string& parent, size_t index);

// The name a file goes by in messages: its content path from the "animators" folder on
// ("animators/lever.json", "animators/clips/open.json"), or the path as given when it lies
// elsewhere.
std::string DisplayName(const std::filesystem::path& file);

// A file named inside another animation file: relative to that file's folder, forward slashes,
// no "..", not absolute. nullopt with the reason in why.
std::optional<std::filesystem::path> ResolveRelative(const std::filesystem::path& fromFile, const std::string& relative,
                                                     std::string& why);

// A clip's JSON at key (an entry of a controller's "clips", or a whole clip file when ownFile);
// nullptr after reporting through r.
std::shared_ptr<AnimationClip> ReadClip(const Json& j, const std::string& key, bool ownFile, FileReader& r);

}  // namespace kw::animation
