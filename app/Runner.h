#pragma once
// The keyway command. main() only forwards to RunMain; tests call RunCommand in-process.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kw {

class World;

// Called after each frame of a run, once its traces are written (benchmarks time frames with it).
using FrameCallback = std::function<void(const World&)>;

// Runs the command with argv-style arguments (args[0] is the program's name). Traces (unless
// --trace-out names a file) and --help go to out; every message goes to the log (stderr).
// Returns the exit status: 0 on a normal end, 1 on a usage or content error. Never throws.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, const FrameCallback& afterFrame = {});

int RunMain(int argc, char** argv);

// The content folder beside the running program, else "content" in the working folder.
std::filesystem::path DefaultContentRoot(const std::string& programName);

}  // namespace kw
