#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (GL calls go through libepoxy).
//
// - Opens at 1280x720 pixels, resizable and high-DPI aware; the drawable size (pixels) may be
//   larger than the window size on high-DPI screens.
// - Vsync on; where the driver cannot pace the swaps, EndFrame paces frames with SDL_Delay at the
//   world's target frame rate.
// - F11 toggles desktop fullscreen. The window's other events (resize, focus, close) reach the
//   game through the SDL input source, which drains SDL's queue.
//
// Open fails with "no display: ..." when there is nothing to show a window on: no X or Wayland
// display (and no SDL_VIDEODRIVER chosen), or SDL could not make the window or its GL context.
#include <cstdint>
#include <string>

#include "engine/math/Math.h"

struct SDL_Window;
union SDL_Event;

namespace kw {

class Window {
public:
    struct Options {
        int width = 1280, height = 720;  // window units
        std::string title = "Keyway";
    };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with a message (starting "no display: ") when no window could be made.
    bool Open(const Options& options, std::string& error);
    bool isOpen() const { return window_ != nullptr; }

    SDL_Window* handle() const { return window_; }
    // The size of the default framebuffer in pixels.
    glm::ivec2 drawableSize() const;
    // Whether swaps wait for the display; false once they have shown they do not.
    bool vsync() const { return vsync_; }
    bool fullscreen() const;

    // Applies requests gathered while SDL's queue was drained (F11). Call after the input poll.
    void ApplyRequests();
    void ToggleFullscreen();
    // Shows the frame and, without vsync, waits out the rest of a frame at targetFrameRate.
    void EndFrame(int targetFrameRate);

private:
    static int WatchEvent(void* self, SDL_Event* event);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlStarted_ = false;
    bool watching_ = false;
    bool vsync_ = false;
    bool toggleRequested_ = false;
    int fastSwaps_ = 0;          // consecutive swaps that returned faster than any display refreshes
    uint64_t lastFrameEnd_ = 0;  // performance counter
};

}  // namespace kw
