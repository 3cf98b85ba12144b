#pragma once
// Where a frame's input events come from: the platform's event queue (SdlInputSource) or a scripted
// timeline. Exactly one source writes the input state of a run; nothing else knows which.
namespace kw {

class InputState;

class InputSource {
public:
    virtual ~InputSource() = default;
    // Frame step 1, after InputState::BeginFrame: writes this frame's events into the input state.
    virtual void Poll(InputState& input) = 0;
};

}  // namespace kw
