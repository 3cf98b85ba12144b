#pragma once
// The component types of every engine module, registered so scene files can name them.
namespace kw {

void RegisterEngineTypes();

}  // namespace kw
