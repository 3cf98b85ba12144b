#pragma once

namespace kw {

// Registers every component type of the game, so scene files can name them.
void RegisterGameTypes();

}  // namespace kw
