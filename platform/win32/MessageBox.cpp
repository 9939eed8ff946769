/*
 * Shows a message as an SDL box or writes it out as a line. MessageBoxA turns null strings into
 * empty ones, then calls the installed sink, or DefaultMessageBox when there is none. The default
 * path answers IDOK whether the box or the line was used, and it falls back to the line when SDL
 * cannot show the box.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
qzplatform::MessageBoxSink& Sink() {
    static qzplatform::MessageBoxSink sink;
    return sink;
}

qzplatform::MessageLineHook g_lineHook = nullptr;

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

void WriteLine(const char* text, const char* caption) {
    // Joined in code page 932 first because the hook takes those bytes; stderr gets the UTF-8
    // copy.
    std::string cp932 = std::string("[") + caption + "] " + text + "\n";
    std::string utf8 = qzplatform::Cp932ToUtf8(cp932);
    std::fputs(utf8.c_str(), stderr);
    std::fflush(stderr);
    if (g_lineHook != nullptr) {
        g_lineHook(cp932.c_str());
    }
}

} // namespace

namespace qzplatform {

bool MessageBoxIsHeadless() {
    if (EnvSet("CI")) {
        return true;
    }
    const char* mode = std::getenv("QZ_MESSAGEBOX");
    if (mode != nullptr && std::strcmp(mode, "log") == 0) {
        return true;
    }
    // Once SDL's video is up the driver in use decides; before that only the environment can tell.
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

int DefaultMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    if (!MessageBoxIsHeadless()) {
        // The mask picks out the icon bits: 0x30 gives a warning, while plain MB_OK (0) gives an
        // information box.
        Uint32 flags =
            (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        std::string title = Cp932ToUtf8(caption);
        std::string message = Cp932ToUtf8(text);
        if (SDL_ShowSimpleMessageBox(flags, title.c_str(), message.c_str(), SdlWindowOf(owner)) ==
            0) {
            return IDOK;
        }
    }
    WriteLine(text, caption);
    return IDOK;
}

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
    MessageBoxSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void SetMessageLineHook(MessageLineHook hook) {
    g_lineHook = hook;
}

} // namespace qzplatform

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    text = text ? text : "";
    caption = caption ? caption : "";
    if (Sink()) {
        return Sink()(owner, text, caption, type);
    }
    return qzplatform::DefaultMessageBox(owner, text, caption, type);
}
