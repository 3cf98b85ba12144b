#pragma once
// Persistent integer settings (unlocked levels, selected level, ...) kept in one JSON file.
//
// The file is a single JSON object of integers under string keys, written with sorted keys.
// Every change is saved at once by writing a temporary file beside the real one, syncing it,
// and renaming it over the old one, so a crash leaves either the old or the new content.
//
// A file that cannot be used as it is (not JSON, not an object, empty, or holding entries
// that are not ints) is first copied byte for byte to "<file>.broken-N" (the lowest free N),
// then replaced by a clean file holding whatever int entries it had. Problems are reported
// as one line each through the reporter; nothing here throws on bad files or failed writes.
//
// Not thread-safe: use one store from one thread.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

class SettingsStore {
public:
    using Reporter = std::function<void(const std::string& line)>;

    // Loads `file` at once; a missing file means every key is absent. An empty `report`
    // writes each line to stderr. The reporter is a constructor argument too so that
    // problems found while loading reach it.
    explicit SettingsStore(std::filesystem::path file, Reporter report = {});

    // $XDG_DATA_HOME/keyway/settings.json, else $HOME/.local/share/keyway/settings.json,
    // else ./keyway-settings.json. A relative or empty $XDG_DATA_HOME is ignored.
    static std::filesystem::path DefaultFile();

    int GetInt(std::string_view key) const;               // 0 when absent
    std::optional<int> Find(std::string_view key) const;  // nullopt when absent
    bool HasKey(std::string_view key) const;

    // Visible to later reads at once and saved at once. When saving fails the value is
    // still kept in memory, the old file stays as it was and one line is reported.
    void SetInt(std::string_view key, int value);

    const std::filesystem::path& File() const { return file_; }
    // Every key and its value.
    const std::map<std::string, int, std::less<>>& values() const { return values_; }

    // An empty reporter restores the stderr default.
    void SetReporter(Reporter report);

private:
    void Load();
    bool Save();
    void Report(const std::string& line) const;

    std::filesystem::path file_;
    Reporter report_;
    std::map<std::string, int, std::less<>> values_;
    // Set when the file exists but could not be read or backed up: writing over it could
    // destroy the only copy, so changes then stay in memory only.
    bool saveBlocked_ = false;
    // The last save failed, so memory holds values the file lacks.
    bool unsaved_ = false;
};

}  // namespace kw
