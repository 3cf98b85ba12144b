/*
 * Opens an SDL window with an OpenGL context, paces its frames and switches it to desktop
 * fullscreen. Open records each thing it acquires in a member, and the destructor undoes just
 * those, so a failed Open returns without cleaning up. During event polling WatchEvent may note a
 * key press, ApplyRequests then acts on it, and EndFrame swaps and, if needed, waits. SDL holds a
 * pointer to the Window while the watch is installed, so the object must stay at its address.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace kw {

namespace {

constexpr const char* kNoDisplayHint =
    "; run with --headless, or set SDL_VIDEODRIVER=offscreen to render without a display";

// A variable that is set but empty counts as unset.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A swap that returns this fast (seconds) did not wait for any display's refresh.
constexpr double kFastSwap = 0.002;
constexpr int kFastSwapsToGiveUp = 3;

}  // namespace

// The watch goes first so that SDL cannot call into a dying object. The context goes before its
// window, and SDL_Quit comes last because it shuts down all of SDL.
Window::~Window() {
    if (watching_) SDL_DelEventWatch(&Window::WatchEvent, this);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool Window::Open(const Options& options, std::string& error) {
    const bool driverChosen = Set("SDL_VIDEODRIVER");
    // A chosen driver skips this test, since one such as offscreen needs neither variable.
    if (!driverChosen && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        error = std::string("no display: neither DISPLAY nor WAYLAND_DISPLAY is set") + kNoDisplayHint;
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("no display: SDL could not start its video: ") + SDL_GetError() + kNoDisplayHint;
        return false;
    }
    sdlStarted_ = true;
    if (!driverChosen) {
        // Left to itself, SDL falls back to drivers that show nothing; a player would see no window.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if (name == "offscreen" || name == "dummy") {
            error = "no display: SDL found none and fell back to its '" + name + "' driver" + kNoDisplayHint;
            return false;
        }
    }

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    int w = options.width > 0 ? options.width : 1280;
    int h = options.height > 0 ? options.height : 720;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("no display: the window could not be made: ") + SDL_GetError() + kNoDisplayHint;
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no display: no OpenGL 3.3 core context: ") + SDL_GetError() + kNoDisplayHint;
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        error = std::string("no display: the OpenGL context cannot be used: ") + SDL_GetError() + kNoDisplayHint;
        return false;
    }
    // libepoxy reports 3.3 as 33 and asks the current context, so this has to follow
    // SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33) {
        error = "no display: the OpenGL context is older than 3.3" + std::string(kNoDisplayHint);
        return false;
    }
    // The interval applies to the current context. A refusal leaves vsync_ false, and EndFrame
    // paces from the first frame.
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    SDL_AddEventWatch(&Window::WatchEvent, this);
    watching_ = true;
    lastFrameEnd_ = SDL_GetPerformanceCounter();
    return true;
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

// The desktop fullscreen value has more than one bit and includes the plain fullscreen bit, so the
// masked flags are compared with the whole value.
bool Window::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

int Window::WatchEvent(void* self, SDL_Event* event) {
    // Runs while SDL's queue is pumped: only note the request, act on it outside the pump.
    if (event->type == SDL_KEYDOWN && !event->key.repeat && event->key.keysym.scancode == SDL_SCANCODE_F11)
        static_cast<Window*>(self)->toggleRequested_ = true;
    return 1;
}

void Window::ApplyRequests() {
    // Several presses within one poll share the flag and give a single toggle.
    if (!toggleRequested_) return;
    toggleRequested_ = false;
    ToggleFullscreen();
}

void Window::ToggleFullscreen() {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::EndFrame(int targetFrameRate) {
    if (!window_) return;
    const uint64_t before = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(window_);
    const double frequency = double(SDL_GetPerformanceFrequency());
    uint64_t now = SDL_GetPerformanceCounter();
    if (vsync_) {
        // Some drivers accept the swap interval and still return at once (no display to wait for).
        fastSwaps_ = double(now - before) / frequency < kFastSwap ? fastSwaps_ + 1 : 0;
        // One slow swap resets the count. After three fast ones in a row vsync_ stays false, and
        // the delay below already applies to this frame.
        if (fastSwaps_ >= kFastSwapsToGiveUp) vsync_ = false;
    }
    if (!vsync_) {
        const double frame = 1.0 / double(targetFrameRate > 0 ? targetFrameRate : 60);
        // The time spent runs from the end of the previous EndFrame, so it covers the game's work
        // and the swap. At 60 frames a second with 10 ms spent, 6.67 ms remain and SDL_Delay gets
        // 6.
        const double spent = double(now - lastFrameEnd_) / frequency;
        if (spent < frame) {
            SDL_Delay(Uint32((frame - spent) * 1000.0));
            // Read again so that the wait counts toward this frame and not the next one.
            now = SDL_GetPerformanceCounter();
        }
    }
    lastFrameEnd_ = now;
}

}  // namespace kw
