#pragma once
// Records the movement keys and the placement of `player` into the erkek asset, one PlayerInput a
// frame after the frame's updates, while recording is on; F2 switches it on and off.
//
// What erkek holds is kept in a file beside the settings file, named after the asset
// ("recordings/erkek.json" -> "<settings folder>/erkek.recording.json"): read back at start, so
// recordings of earlier runs carry on, and written atomically whenever recording is switched off
// and when the recorder ends (a quit, the end of a headless run, a scene change) with records not
// yet written. A file there that cannot be read as a recording is reported with its file and key,
// kept beside it as "<file>.broken-N", and recording starts from an empty list.
#include <filesystem>

#include "engine/core/Reflect.h"
#include "game/ragdoll/InputRecorderSO.h"

namespace kw {

class InputRecorder : public Behaviour {
public:
    KW_COMPONENT(InputRecorder, Behaviour)
    static constexpr const char* kToggleKey = "F2";

    Asset<InputRecorderSO> erkek;  // receives the records
    Asset<InputRecorderSO> kiz;    // a second asset, not used by any component
    bool Record = false;           // recording is on
    bool Play = false;             // not used by any component
    Ref<Transform> player;         // whose placement is recorded

    void Start() override;       // reads erkek's records back from their file
    void LateUpdate() override;  // the switch, then this frame's record
    void OnDestroy() override;   // writes records not yet written

    // The file beside the settings that keeps erkek's records; empty without a settings store or
    // without erkek.
    std::filesystem::path RecordingFile() const;
    // Writes erkek's records to RecordingFile atomically; false (logged) when it cannot.
    bool Save();

    static void Reflect(TypeBuilder<InputRecorder>& t);

private:
    void Restore();

    bool unsaved_ = false;      // records made since the last write
    bool saveBlocked_ = false;  // the file there could neither be read nor kept: never written over
};

}  // namespace kw
