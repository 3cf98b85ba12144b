// The keyway program: the runtime's command with the game's component types registered.
#include "app/Runner.h"
#include "game/GameTypes.h"

int main(int argc, char** argv) {
    kw::RegisterGameTypes();
    return kw::RunMain(argc, argv);
}
