#pragma once

namespace kw {

// Registers every component type of the game, so scene files can name them.
void RegisterGameTypes();

// One registration per game subsystem folder; RegisterGameTypes calls them all.
void RegisterFlowTypes();
void RegisterCharacterTypes();
void RegisterControlTypes();
void RegisterMechanismTypes();
void RegisterHazardTypes();
void RegisterPresentationTypes();
void RegisterRagdollTypes();

}  // namespace kw
