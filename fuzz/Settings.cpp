// The settings file loaded (a broken one backed up and replaced) and saved once with a change.
// Its folder is emptied afterwards, so backups and temporary files never carry into the next input.
#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"
#include "platform/SettingsStore.h"

namespace kw::fuzz {

int FuzzSettings(const uint8_t* data, size_t size) {
    const std::filesystem::path file = WriteInput("fuzz-settings/settings.json", data, size);
    {
        SettingsStore store(file, [](const std::string&) {});
        store.SetInt("fuzz", store.GetInt("fuzz") + 1);
    }
    std::filesystem::remove_all(file.parent_path());
    return 0;
}

}  // namespace kw::fuzz
