/*
 * Passes each line to the installed sink, or prints it to stderr with a level prefix when the sink
 * is empty.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace kw {
namespace {
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

LogSink SetLogSink(LogSink sink) {
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

void Log(LogLevel level, std::string_view message) {
    if (Sink()) {
        Sink()(level, message);
        return;
    }
    // A string_view need not end in a null character, so the precision limits what is printed.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(message.size()), message.data());
}

}  // namespace kw
