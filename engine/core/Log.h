#pragma once
// Log lines go to stderr (stdout carries only traces). Tests may capture them with a sink.
#include <functional>
#include <string>
#include <string_view>

namespace kw {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces where log lines go; an empty sink restores stderr. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

void Log(LogLevel level, std::string_view message);
inline void LogInfo(std::string_view m) { Log(LogLevel::Info, m); }
inline void LogWarning(std::string_view m) { Log(LogLevel::Warning, m); }
inline void LogError(std::string_view m) { Log(LogLevel::Error, m); }

}  // namespace kw
