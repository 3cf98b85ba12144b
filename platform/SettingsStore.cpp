/*
 * Holds integer settings in a map filled from a JSON file at construction and written back whole
 * after a change. Reads touch only the map. Load tells a missing, an unreadable and a damaged file
 * apart, and backs up a damaged one before Save may replace it. Two flags carry failures forward:
 * saveBlocked_ stops writing for the rest of the store's life, and unsaved_ makes the next SetInt
 * try again even if its value is unchanged.
 */
#include "platform/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/core/Files.h"
#include "platform/UserFiles.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Whole numbers are accepted whether written as 3 or 3.0; anything outside int is not.
std::optional<int> AsInt(const json& value) {
    // Unsigned comes first because the library's is_number_integer is true for unsigned numbers
    // too, and one above the int64 range would wrap when read as signed: 2^64 - 1 would pass as
    // -1.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(u);
    } else if (value.is_number_integer()) {
        auto i = value.get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
    } else if (value.is_number_float()) {
        double d = value.get<double>();
        // The range is tested before the cast, since converting an out-of-range double to int is
        // undefined. 3.0 gives 3; 3.5 and 1e10 are refused.
        if (std::isfinite(d) && d == std::trunc(d) && d >= INT_MIN && d <= INT_MAX) return static_cast<int>(d);
    }
    return std::nullopt;
}

// Dumping as JSON escapes quotes and line breaks, which keeps a report on one line. The replace
// handler matters because dump throws on invalid UTF-8 by default.
std::string Quoted(const std::string& key) { return json(key).dump(-1, ' ', false, json::error_handler_t::replace); }

std::string ListKeys(const std::vector<std::string>& keys) {
    constexpr size_t kShown = 10;
    std::string list;
    for (size_t i = 0; i < keys.size() && i < kShown; ++i) list += (i ? ", " : "") + Quoted(keys[i]);
    // Twelve bad keys are listed as the first ten and " and 2 more".
    if (keys.size() > kShown) list += " and " + std::to_string(keys.size() - kShown) + " more";
    return list;
}

void WriteToStderr(const std::string& line) {
    std::string out = line + '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, Reporter report) : file_(std::move(file)) {
    // The reporter has to be in place before Load, which may report problems.
    SetReporter(std::move(report));
    RemoveStaleTemporaries(ThroughLinks(file_));
    Load();
}

std::filesystem::path SettingsStore::DefaultFile() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "keyway" / "settings.json";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "keyway" / "settings.json";
    return "./keyway-settings.json";
}

int SettingsStore::GetInt(std::string_view key) const { return Find(key).value_or(0); }

std::optional<int> SettingsStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::SetInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // An equal value is skipped only while no failed save is pending; after a failure, setting
        // the same value again retries the write.
        if (it->second == value && !unsaved_) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    Save();
}

// An empty function is swapped for the default, so report_ can be called without a check; calling
// an empty std::function would throw.
void SettingsStore::SetReporter(Reporter report) { report_ = report ? std::move(report) : Reporter(WriteToStderr); }

void SettingsStore::Report(const std::string& line) const { report_(line); }

void SettingsStore::Load() {
    ReadResult read = ReadUserFile(file_);
    // Nothing is written for a missing file; it first appears when SetInt saves.
    if (read.status == ReadStatus::Missing) return;
    if (read.status == ReadStatus::Failed) {
        Report("settings: cannot read " + file_.string() + ": " + read.error + "; changes will not be saved");
        saveBlocked_ = true;
        return;
    }

    // The parser takes a NUL byte for the end of input and would ignore what follows it;
    // no valid JSON text contains one, so such a file counts as broken.
    json parsed(json::value_t::discarded);
    std::string parseError;
    if (read.bytes.find('\0') == std::string::npos) {
        // parsed stays discarded when the parse is passed over or fails, so one test below covers
        // both.
        if (std::optional<Json> j = ParseJson(read.bytes, parseError)) parsed = std::move(*j);
    }

    std::string problem;
    // Tested first, because empty text is not valid JSON either and would get the less exact
    // message.
    if (read.bytes.empty()) {
        problem = "is empty";
    } else if (parsed.is_discarded()) {
        problem = "is not valid JSON";
    } else if (!parsed.is_object()) {
        problem = "is not a JSON object";
    } else {
        std::vector<std::string> badKeys;
        for (const auto& [key, value] : parsed.items()) {
            if (auto number = AsInt(value)) {
                // Good entries are kept beside bad ones: {"a": 1, "b": "x"} stores a = 1 and
                // reports "b".
                values_[key] = *number;
            } else {
                badKeys.push_back(key);
            }
        }
        // The only way past this point without a backup is an object whose values all fit an int.
        if (badKeys.empty()) return;
        problem = "has entries that are not ints (" + ListKeys(badKeys) + "), which were dropped";
    }

    // Keep the original bytes before anything replaces the file; if that is impossible,
    // leave the file alone for the rest of the session.
    BackupResult backup = WriteBackup(file_, read.bytes);
    if (!backup.error.empty()) {
        Report("settings: " + file_.string() + " " + problem + "; cannot back it up: " + backup.error +
               "; changes will not be saved");
        saveBlocked_ = true;
        return;
    }
    // If the file was empty, not JSON or not an object, values_ has no entries and the rewrite
    // below leaves an empty object.
    Report("settings: " + file_.string() + " " + problem + "; the original is kept as " + backup.path.string());
    // Rewrite the file with what was usable, so the next start neither reports nor backs
    // up the same file again.
    Save();
}

bool SettingsStore::Save() {
    // Silent, because Load has already reported that changes will not be saved.
    if (saveBlocked_) return false;
    json object = json::object();
    for (const auto& [key, value] : values_) object[key] = value;
    // A key passed to SetInt may hold invalid UTF-8; the replace handler writes a substitute
    // character where dump would otherwise throw.
    std::string text = object.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (std::string error = ReplaceFile(file_, text); !error.empty()) {
        Report("settings: cannot save " + file_.string() + ": " + error);
        // The map keeps the new values, and this flag lets a later SetInt write them all, since
        // each save covers the whole map.
        unsaved_ = true;
        return false;
    }
    unsaved_ = false;
    return true;
}

}  // namespace kw
