#pragma once
// Scenes by build index. A build list (content/builds/NAME.json) maps indices to scene files.
// Loading ends every object of the old scenes except those kept across loads, then wakes the new
// scene. A file with any error never half-loads: the running scenes stay as they are.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Content.h"

namespace kw {

class World;

// The progress of a background load. isDone turns true at the end of the frame that switched the
// scene in (or found it broken: then failed is true too).
class SceneLoad {
public:
    bool isDone() const { return state_ && state_->done; }
    bool failed() const { return state_ && state_->failed; }
    float progress() const { return isDone() ? 1.0f : 0.0f; }
    explicit operator bool() const { return state_ != nullptr; }

private:
    friend class SceneManager;
    struct State {
        int buildIndex = -1;
        bool done = false;
        bool failed = false;
    };
    std::shared_ptr<State> state_;
};

class SceneManager {
public:
    SceneManager(World& world, Content& content);
    ~SceneManager();

    // Reads content/builds/NAME.json; false after adding errors.
    bool UseBuild(const std::string& name, ContentErrors& errors);
    const std::string& buildName() const { return buildName_; }
    int sceneCount() const { return int(scenes_.size()); }
    const std::vector<std::string>& scenePaths() const { return scenes_; }

    // Loads at once. False (with errors logged and returned) when the index or the file is bad.
    bool LoadScene(int buildIndex, ContentErrors* errors = nullptr);
    bool LoadScenePath(const std::string& contentPath, int buildIndex = -1, ContentErrors* errors = nullptr);
    // Loads at the end of the frame; the returned handle tells when it is done.
    SceneLoad LoadSceneAsync(int buildIndex);
    // The frame loop calls this at the end of each frame to switch in requested loads.
    void FinishLoads();

    int activeBuildIndex() const;
    World& world() { return world_; }
    Content& content() { return content_; }

private:
    World& world_;
    Content& content_;
    std::string buildName_;
    std::vector<std::string> scenes_;
    std::vector<std::shared_ptr<SceneLoad::State>> pending_;
};

// Places the objects of a parsed scene file into a new scene of the world without waking them.
// Returns the scene handle, or -1 with errors (nothing is left behind then). With check, a
// required reference left unset and a named file that does not decode are errors too, and what the
// components warn about goes to warnings when given (Builder::Check).
int PlaceScene(World& world, Content& content, const std::string& contentPath, int buildIndex, ContentErrors& errors,
               bool check = false, ContentErrors* warnings = nullptr);

// Loads every scene of a build and every template they use, in a scratch world; every error found,
// among them each required reference left unset and each named file that does not decode. What the
// components warn about (TypeInfo::warnings) goes to warnings when given, each listed once.
ContentErrors CheckBuild(Content& content, const std::string& buildName, ContentErrors* warnings = nullptr);

}  // namespace kw
