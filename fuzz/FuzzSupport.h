#pragma once
// What the fuzz entries share: a scratch content folder for the process that sees the real
// content, the input written into it as a file, the component types, and quiet logs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"

namespace kw::fuzz {

// The scratch content folder: each folder of the real content made anew and filled with links to
// the real entries, so an input written into it reaches the files beside it (the templates a scene
// places, the clips an animator names) while the real content stays untouched. Removed at exit.
// The real content is $KEYWAY_FUZZ_CONTENT, else the source tree's content folder.
const std::filesystem::path& ScratchContent();

// Writes the input as the file at contentPath in the scratch folder; returns its full path.
std::filesystem::path WriteInput(const std::string& contentPath, const uint8_t* data, size_t size);

// Writes the input at contentPath and loads it with an asset kind's own loader, as the content
// folder loads an asset a scene names.
template <class Asset>
void LoadInputAs(const std::string& contentPath, const uint8_t* data, size_t size);

// Registers the engine's component types once. The game's own types are left out, so the fuzz build
// need not compile the game: their fields go through the same field reader as the engine's.
void RegisterTypes();

// Drops log lines while it lives: bad inputs log a lot, and the messages are not what is tested.
class QuietLog {
public:
    QuietLog() : previous_(SetLogSink([](LogLevel, std::string_view) {})) {}
    ~QuietLog() { SetLogSink(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    LogSink previous_;
};

template <class Asset>
void LoadInputAs(const std::string& contentPath, const uint8_t* data, size_t size) {
    QuietLog quiet;
    std::string error;
    Asset::LoadAsset(WriteInput(contentPath, data, size).string(), error);
}

}  // namespace kw::fuzz
