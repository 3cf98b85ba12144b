/*
 * Carries recorded input between runs through a file beside the settings. Start loads that file
 * over the asset's own records, LateUpdate appends to the list, and Save writes the whole list
 * back. Two flags steer the saving: unsaved_ says there is something to write, and saveBlocked_
 * forbids writing over a file whose content could not be kept.
 */
#include "game/ragdoll/InputRecorder.h"

#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "platform/SettingsStore.h"
#include "platform/UserFiles.h"

namespace kw {

void InputRecorder::Reflect(TypeBuilder<InputRecorder>& t) {
    t.Field("erkek", &InputRecorder::erkek)
        .Field("kiz", &InputRecorder::kiz)
        .Field("Record", &InputRecorder::Record)
        .Field("Play", &InputRecorder::Play)
        .Field("player", &InputRecorder::player)
        .Method("Save", &InputRecorder::Save);
}

std::filesystem::path InputRecorder::RecordingFile() const {
    const SettingsStore* store = world().service<SettingsStore>();
    if (!store || !erkek) return {};
    const std::filesystem::path folder = store->File().parent_path();
    const std::string name = std::filesystem::path(erkek.path()).stem().string() + ".recording.json";
    // A settings file without a folder part gives a bare name, relative to the working directory.
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

void InputRecorder::Start() { Restore(); }

void InputRecorder::Restore() {
    if (erkek && !world().service<SettingsStore>())
        LogWarning(DisplayName() + ": the run has no settings store; recordings are kept in memory only");
    const std::filesystem::path file = RecordingFile();
    if (file.empty()) return;
    const ReadResult read = ReadUserFile(file);
    if (read.status == ReadStatus::Missing) return;  // nothing recorded yet: the asset's own records
    if (read.status == ReadStatus::Failed) {
        LogError(DisplayName() + ": cannot read " + file.string() + ": " + read.error + "; recordings will not be saved");
        // The file exists but its content is unknown, so a later save would destroy records nobody
        // has seen.
        saveBlocked_ = true;
        return;
    }
    std::string error;
    if (auto records = InputRecorderSO::Parse(read.bytes, file.string(), error)) {
        // The asset is shared, so each reference to it sees the restored records.
        erkek->playerInputs = std::move(*records);
        return;
    }
    // Cleared before the backup is tried, so recording starts empty whether or not the broken file
    // can be kept.
    erkek->playerInputs.clear();
    const BackupResult backup = WriteBackup(file, read.bytes);
    if (!backup.error.empty()) {
        saveBlocked_ = true;
        LogError(DisplayName() + ": " + error + "; it cannot be kept (" + backup.error +
                 "), so recordings will not be saved over it");
        return;
    }
    LogError(DisplayName() + ": " + error + "; the file is kept as " + backup.path.string() +
             " and recording starts from an empty list");
}

bool InputRecorder::Save() {
    const std::filesystem::path file = RecordingFile();
    // RecordingFile is also empty without erkek, so erkek can be dereferenced below.
    if (file.empty() || saveBlocked_) return false;
    if (std::string error = ReplaceFile(file, InputRecorderSO::Format(erkek->playerInputs)); !error.empty()) {
        LogError(DisplayName() + ": cannot save " + file.string() + ": " + error);
        return false;
    }
    // Cleared only after a successful write: after a failure the records stay marked, and the next
    // switch-off or OnDestroy tries again.
    unsaved_ = false;
    return true;
}

void InputRecorder::LateUpdate() {
    const InputState* input = world().service<InputState>();
    if (!input) return;
    // The switch comes before the record, so the frame that turns recording on is recorded and the
    // frame that turns it off is not.
    if (input->GetKeyDown(kToggleKey)) {
        Record = !Record;
        if (!Record && unsaved_) Save();
    }
    if (!Record) return;
    if (!erkek) return ReportMissing(*this, "erkek", "nothing is recorded");
    if (!player) return ReportMissing(*this, "player", "nothing is recorded");
    PlayerInput record;
    record.wUp = input->GetKeyUp("W");
    record.wDown = input->GetKeyDown("W");
    record.sUp = input->GetKeyUp("S");
    record.sDown = input->GetKeyDown("S");
    record.a = input->GetKey("A");
    record.d = input->GetKey("D");
    record.pos = player->position();
    record.rot = player->rotation();
    erkek->playerInputs.push_back(record);
    unsaved_ = true;
}

void InputRecorder::OnDestroy() {
    if (unsaved_) Save();
}

}  // namespace kw
