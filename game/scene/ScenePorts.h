#pragma once
// What the scene manager needs from the scenes it starts: the novel scene with the novel
// system's scenario load, and the movie scene. An unset factory makes no scene.
//
// Below it, the novel scene's own ports of components built later. An unset port is not there
// yet: calls do nothing, queries answer false or none.

#include "engine/core/QZHandleManager.h"
#include "game/scene/BaseSceneState.h"

#include <memory>
#include <string>
#include <string_view>

class ISceneFactoryPort {
public:
    virtual ~ISceneFactoryPort() = default;
    // A new novel scene, not yet pushed; null when none can be made.
    virtual std::unique_ptr<IBaseSceneState> MakeNovelScene() = 0;
    // The novel system loads the story's code file; false when it could not, which the scene
    // manager ignores.
    virtual bool LoadScenario(const std::string& name) = 0;
    // A new movie scene set to play the file, not yet pushed; null when none can be made.
    virtual std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) = 0;
};

struct _tagRenderObject;
using RenderObjectHandle = Handle<_tagRenderObject>;

// The novel scene's render process, which draws the frame's render-object tables.
class INovelRenderProcessPort {
public:
    virtual ~INovelRenderProcessPort() = default;
    // The rendering manager's process goes; a new novel process, set up, takes its place.
    virtual void Install() = 0;
    // The rendering manager's process goes.
    virtual void Remove() = 0;
    // The quad drawn instead of the story while a movie plays; a null handle for none.
    virtual void SetMovieObject(RenderObjectHandle object) = 0;
};

// The novel settings script: text buffers, render sources, renderers, word wrap, speakers.
class INovelSettingPort {
public:
    virtual ~INovelSettingPort() = default;
    virtual void Run(std::string_view script) = 0;
};

// A movie played into a texture and drawn as one screen-centred quad. One per scene.
class IMoviePlayerPort {
public:
    virtual ~IMoviePlayerPort() = default;
    // The quad and its parameters.
    virtual void Create() = 0;
    // False, with nothing changed, when the movie or its texture cannot be had.
    virtual bool Open(std::string_view name) = 0;
    virtual void Play() = 0;
    // The newest decoded frame into the texture.
    virtual void CopyFrame() = 0;
    // False once the movie has ended, or when there is none.
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
    virtual RenderObjectHandle GetRenderObject() = 0;
};

// The scenes the novel scene opens over itself. Each is new and not yet pushed; null when it
// cannot be made.
class IDialogSceneFactoryPort {
public:
    virtual ~IDialogSceneFactoryPort() = default;
    // One script-driven child dialog.
    virtual std::unique_ptr<IBaseSceneState> MakeUIDialog(std::string_view script) = 0;
    // The message log in a window of its own.
    virtual std::unique_ptr<IBaseSceneState> MakeLogDialog(std::string_view script) = 0;
    // The windows hidden until the next click or key.
    virtual std::unique_ptr<IBaseSceneState> MakeShowCG() = 0;
};

// Save games, for the novel scene's load sequence.
class ISaveGamePort {
public:
    virtual ~ISaveGamePort() = default;
    // The file is there and holds a loadable game; asked before anything is given up for it.
    virtual bool CanLoadGame(std::string_view path) = 0;
    // Every registered saved object from the file; false when the load failed.
    virtual bool LoadGame(std::string_view path) = 0;
};

// The novel scene's ports; each may be null. They outlive the scene.
struct NovelScenePorts {
    INovelRenderProcessPort* renderProcess = nullptr;
    INovelSettingPort* novelSetting = nullptr;
    IDialogSceneFactoryPort* dialogs = nullptr;
    ISaveGamePort* saveGame = nullptr;
};
