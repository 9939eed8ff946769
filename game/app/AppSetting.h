#pragma once
// The start-up settings of "config.xml": whether movies play, and the full-screen size. The
// window is always 800x600, the size of the virtual screen.

#include <istream>

struct AppSetting {
    static constexpr bool kDefaultPlayMovie = true;
    static constexpr int kWindowWidth = 800;
    static constexpr int kWindowHeight = 600;
    static constexpr int kDefaultFullWidth = 800;
    static constexpr int kDefaultFullHeight = 600;

    bool playMovie = kDefaultPlayMovie;
    int windowWidth = kWindowWidth;
    int windowHeight = kWindowHeight;
    int fullWidth = kDefaultFullWidth;
    int fullHeight = kDefaultFullHeight;

    // Reads "config.xml" from the working folder. Never fails: whatever cannot be read takes its
    // default, and an unreadable file gives every default.
    void Load();
    // The same from bytes already open.
    void LoadFrom(std::istream& in);
    void ResetToDefaults();
};

// Constant-initialised to the defaults, so it holds them before anything runs.
extern constinit AppSetting g_AppSetting;
