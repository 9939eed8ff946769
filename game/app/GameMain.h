#pragma once
// The program's steps from start to exit status, in a library so tests can run them.

class CMainApp;
class ISceneFactoryPort;

// A step inside every frame's update, after the rendering manager's frame start and before the
// scenes update: where the UI natives will run. The scripted runs of the tests take it; the
// player's program never sets one.
class IFrameHookPort {
public:
    virtual ~IFrameHookPort() = default;
    virtual void AfterBeginFrame() = 0;
};

// What the program hands the game from the layers above it. Unset members leave those parts
// out, as their ports say.
struct GameWiring {
    ISceneFactoryPort* sceneFactory = nullptr;
    IFrameHookPort* frameHook = nullptr;
};

// The whole program: the executable's folder becomes the working folder, then the rest below.
int GameMain(const GameWiring& wiring);
// In the working folder: the settings, the save folder, then the application. 0 for a normal
// exit and for a second copy; 1 when start-up failed.
int RunGameInWorkingFolder(const GameWiring& wiring);
// "save" exists as a folder afterwards; otherwise the player has been told and it is false.
bool EnsureSaveFolder();
// Fills the start-up fields and runs the application to its end; the exit status.
int RunMainApp(CMainApp& app);
