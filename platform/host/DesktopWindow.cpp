#include "platform/host/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/ProcessWide.h"
#include "platform/base/RuntimeLibrary.h"
#include "platform/host/EndSignals.h"

namespace platform::host {

const char* keyHelpText() {
    return "  mouse: press, drag and release are touches; keep the button down to hold\n"
           "  S shake   Left/Right rotate left/right   M memory warning   Q or Escape quit\n";
}

std::optional<std::string> DesktopWindow::displayProblem() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((!x || !*x) && (!w || !*w) && (!driver || !*driver)) return std::string("no display (DISPLAY is not set)");
    return std::nullopt;
}

namespace {

// SDL is opened when the first window opens: the headless host never needs it,
// and linking it would load its whole desktop stack (display servers, sound
// servers, the desktop bus) into every process at start-up.
#define VORL_SDL_FUNCTIONS(X)                                                                                \
    X(SDL_InitSubSystem) X(SDL_Quit) X(SDL_GetError) X(SDL_SetHint)                                          \
    X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_CreateRenderer) X(SDL_DestroyRenderer)                    \
    X(SDL_RenderSetLogicalSize) X(SDL_GetRendererOutputSize) X(SDL_CreateTexture) X(SDL_DestroyTexture)      \
    X(SDL_UpdateTexture) X(SDL_SetRenderDrawColor) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) \
    X(SDL_WaitEventTimeout) X(SDL_PollEvent) X(SDL_CaptureMouse) X(SDL_GetCurrentVideoDriver)                                             \
    X(SDL_RWFromConstMem) X(SDL_LoadWAV_RW) X(SDL_FreeWAV) X(SDL_OpenAudioDevice) X(SDL_CloseAudioDevice)    \
    X(SDL_PauseAudioDevice) X(SDL_BuildAudioCVT) X(SDL_ConvertAudio) X(SDL_QueueAudio)

struct SdlFunctions {
    VORL_RUNTIME_FUNCTIONS(VORL_SDL_FUNCTIONS)
};

// Kept loaded for the rest of the process: SDL's own threads may outlive a window.
const base::OpenedTable<SdlFunctions>& sdlLibrary() {
    static const auto opened = base::openFunctionTable<SdlFunctions>({{"libSDL2-2.0.so.0", "libSDL2.so"}});
    return opened;
}

const SdlFunctions& sdl2() { return sdlLibrary().functions; }

// Why the library cannot be used (it or one of its functions is missing), or none.
std::optional<std::string> sdlProblem() {
    const auto& problem = sdlLibrary().problem;
    if (!problem) return std::nullopt;
    if (!problem->library.empty())
        return "the SDL2 library cannot be loaded: " + (problem->why.empty() ? "not found" : problem->why);
    return "the SDL2 library has no " + problem->function;
}

std::optional<KeyAction> keyAction(SDL_Keycode key) {
    switch (key) {
        case SDLK_s: return KeyAction::Shake;
        case SDLK_LEFT: return KeyAction::RotateLeft;
        case SDLK_RIGHT: return KeyAction::RotateRight;
        case SDLK_m: return KeyAction::MemoryWarning;
        case SDLK_q:
        case SDLK_ESCAPE: return KeyAction::Quit;
        default: return std::nullopt;
    }
}

// The display the environment names, for messages.
std::string namedDisplay() {
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    if (w && *w) return std::string("the Wayland display ") + w;
    if (x && *x) return std::string("the display ") + x;
    return "this display";
}

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Asks SDL for the display servers the environment names only: with none of
// them answering, SDL would otherwise fall back to an invisible window.
void chooseVideoDrivers() {
    if (isSet("SDL_VIDEODRIVER")) return;
    bool x = isSet("DISPLAY"), w = isSet("WAYLAND_DISPLAY");
    if (x || w) sdl2().SDL_SetHint(SDL_HINT_VIDEODRIVER, w && x ? "wayland,x11" : w ? "wayland" : "x11");
}

// Drivers that show nothing on a screen.
bool isInvisible(const char* driver) {
    if (!driver) return true;
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(driver, name) == 0) return true;
    return false;
}

// The audio library prints its own error lines on stderr when there is no
// sound card; they are kept quiet and the failure told once, in one line.
extern "C" void quietAudioLibraryError(const char*, int, const char*, int, const char*, ...) {}

void quietenAudioLibrary() {
    using Setter = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    // The library stays loaded, and SDL opens the same one, so the handler
    // holds for SDL's sound too.
    base::RuntimeLibraries sound({{"libasound.so.2"}});
    if (sound.problem()) return;
    Setter set = nullptr;
    sound.bind(set, "snd_lib_error_set_handler");
    if (set) set(quietAudioLibraryError);
}

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    ~Sdl() {
        if (texture) sdl2().SDL_DestroyTexture(texture);
        if (renderer) sdl2().SDL_DestroyRenderer(renderer);
        if (window) sdl2().SDL_DestroyWindow(window);
        // All of SDL, so that its desktop-bus connection goes too.
        sdl2().SDL_Quit();
    }
};

// The one sound device, opened at the first sound in the format of that sound;
// later sounds are converted to it.
struct Audio {
    std::mutex mutex;
    bool ready = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    bool toldMissing = false;
};
// Shared and never reset: the process has one sound device whichever window
// plays, and the window that opened it closes it when it goes.
Audio& audio() {
    return base::sharedNeverReset<Audio>([] { return new Audio(); });
}

void closeAudio() {
    auto& a = audio();
    std::lock_guard lock(a.mutex);
    if (a.device) sdl2().SDL_CloseAudioDevice(a.device);
    a.device = 0;
    a.ready = false;
}

}  // namespace

void DesktopWindow::playSound(const std::vector<std::uint8_t>& wav) {
    auto& a = audio();
    std::lock_guard lock(a.mutex);
    if (!a.ready || wav.empty()) return;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!sdl2().SDL_LoadWAV_RW(sdl2().SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &spec, &buffer,
                               &length))
        return;
    if (!a.device) {
        SDL_AudioSpec wanted = spec;
        wanted.callback = nullptr;
        a.device = sdl2().SDL_OpenAudioDevice(nullptr, 0, &wanted, &a.spec, 0);
        if (a.device) sdl2().SDL_PauseAudioDevice(a.device, 0);
    }
    if (!a.device) {
        // Said once: later sounds find the device still missing and stay quiet.
        if (!a.toldMissing)
            std::fprintf(stderr, "vorl: no sound device (%s); sounds are not played\n", sdl2().SDL_GetError());
        a.toldMissing = true;
    } else {
        SDL_AudioCVT cvt;
        int need = sdl2().SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, a.spec.format,
                                            a.spec.channels, a.spec.freq);
        if (need == 0) {
            sdl2().SDL_QueueAudio(a.device, buffer, length);
        } else if (need > 0) {
            std::vector<Uint8> converted(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
            std::memcpy(converted.data(), buffer, length);
            cvt.buf = converted.data();
            cvt.len = static_cast<int>(length);
            if (sdl2().SDL_ConvertAudio(&cvt) == 0)
                sdl2().SDL_QueueAudio(a.device, cvt.buf, static_cast<Uint32>(cvt.len_cvt));
        }
    }
    sdl2().SDL_FreeWAV(buffer);
}

namespace {
int cannotOpenWindow(const char* why) {
    std::fprintf(stderr, "vorl: cannot open a window (%s); run with --headless --script FILE instead\n", why);
    return 2;
}
}  // namespace

int DesktopWindow::run(graphics::Size screen, double scale, const Handlers& h) {
    if (auto problem = sdlProblem()) return cannotOpenWindow(problem->c_str());
    chooseVideoDrivers();
    if (sdl2().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "vorl: cannot show a window on %s (%s); run with --headless --script FILE instead\n",
                     namedDisplay().c_str(), sdl2().SDL_GetError());
        return 2;
    }
    Sdl sdl;
    if (const char* driver = sdl2().SDL_GetCurrentVideoDriver(); !isSet("SDL_VIDEODRIVER") && isInvisible(driver)) {
        std::fprintf(stderr,
                     "vorl: cannot show a window on %s (no display server answers there); run with --headless "
                     "--script FILE instead\n",
                     namedDisplay().c_str());
        return 2;
    }
    quietenAudioLibrary();
    // Sound is a nicety: without a sound device the window still runs, silent.
    if (sdl2().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        std::lock_guard lock(audio().mutex);
        audio().ready = true;
    }
    struct AudioCloser {
        ~AudioCloser() { closeAudio(); }
    } audioCloser;
    int w = static_cast<int>(std::lround(screen.width * scale));
    int hgt = static_cast<int>(std::lround(screen.height * scale));
    sdl.window = sdl2().SDL_CreateWindow("Vorl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, hgt,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl.window) {
        return cannotOpenWindow(sdl2().SDL_GetError());
    }
    // The frame is a finished bitmap: software rendering shows it without starting OpenGL.
    sdl.renderer = sdl2().SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) {
        std::fprintf(stderr, "vorl: cannot draw into the window (%s)\n", sdl2().SDL_GetError());
        return 2;
    }
    // Events arrive in screen points whatever the window's size.
    sdl2().SDL_RenderSetLogicalSize(sdl.renderer, static_cast<int>(screen.width), static_cast<int>(screen.height));
    sdl2().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    bool pressed = false;
    bool quit = false;
    bool dirty = true;
    auto toPoint = [&](int x, int y) {
        return graphics::Point{std::clamp(static_cast<float>(x), 0.0f, screen.width - 1),
                               std::clamp(static_cast<float>(y), 0.0f, screen.height - 1)};
    };

    while (!quit) {
        // A signal to end is the user quitting.
        if (EndSignals::received()) break;
        SDL_Event e;
        // Short waits keep timers and animations on time without spinning.
        bool got = sdl2().SDL_WaitEventTimeout(&e, 8) != 0;
        while (got) {
            switch (e.type) {
                case SDL_QUIT: quit = true; break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && !pressed) {
                        pressed = true;
                        sdl2().SDL_CaptureMouse(SDL_TRUE);
                        h.touch(TouchPhase::Began, toPoint(e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (pressed) h.touch(TouchPhase::Moved, toPoint(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && pressed) {
                        pressed = false;
                        sdl2().SDL_CaptureMouse(SDL_FALSE);
                        h.touch(TouchPhase::Ended, toPoint(e.button.x, e.button.y));
                    }
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && pressed) {
                        pressed = false;
                        h.touch(TouchPhase::Cancelled, {0, 0});
                    }
                    dirty = true;
                    break;
                case SDL_KEYDOWN:
                    if (e.key.repeat) break;
                    if (auto a = keyAction(e.key.keysym.sym)) {
                        if (*a == KeyAction::Quit) quit = true;
                        h.key(*a);
                    }
                    break;
                default: break;
            }
            got = !quit && sdl2().SDL_PollEvent(&e) != 0;
        }
        if (quit) break;
        h.turn();
        if (h.finished && h.finished()) break;
        if (!dirty && !h.needsFrame()) continue;
        dirty = false;

        // Draw at the window's real pixel density so a larger window stays sharp.
        int outW = 0, outH = 0;
        sdl2().SDL_GetRendererOutputSize(sdl.renderer, &outW, &outH);
        float frameScale = std::clamp(static_cast<float>(std::ceil(std::max(outW / screen.width, outH / screen.height))),
                                      1.0f, 4.0f);
        auto image = h.render(frameScale);
        if (!image) continue;
        if (!sdl.texture || sdl.texW != image->pixelWidth() || sdl.texH != image->pixelHeight()) {
            if (sdl.texture) sdl2().SDL_DestroyTexture(sdl.texture);
            // The image's words are premultiplied ARGB; the screen is opaque, so that is plain ARGB.
            sdl.texture = sdl2().SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             image->pixelWidth(), image->pixelHeight());
            sdl.texW = image->pixelWidth();
            sdl.texH = image->pixelHeight();
            if (!sdl.texture) {
                std::fprintf(stderr, "vorl: cannot make a texture (%s)\n", sdl2().SDL_GetError());
                return 2;
            }
        }
        sdl2().SDL_UpdateTexture(sdl.texture, nullptr, image->data(), image->stride());
        sdl2().SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
        sdl2().SDL_RenderClear(sdl.renderer);
        sdl2().SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
        sdl2().SDL_RenderPresent(sdl.renderer);
    }
    return 0;
}

}  // namespace platform::host
