#pragma once
// What the core instructions call in other components, one narrow interface per component.
// The machine's owner hands it the ports; an unset port means the component is not there yet:
// the instruction still consumes its operands and does nothing, and typed reads give 0.
//
// Strings are views into the code file, in code page 932; they are valid during the call.

#include <cstdint>
#include <string_view>

// The sound-effect manager's channels.
class ISEManagerPort {
public:
    virtual ~ISEManagerPort() = default;
    virtual void Play(uint32_t channel, std::string_view file, uint32_t volumeIndex,
                      uint32_t maxVolumeIndex) = 0;
    virtual void Stop(uint32_t channel) = 0;
    virtual void StopAll() = 0;
    virtual void LoadBuffer(uint32_t channel, std::string_view file) = 0;
    virtual void PlayBuffer(uint32_t channel, uint32_t volumeIndex, uint32_t maxVolumeIndex) = 0;
};

// The game parameters: typed operands of kind 2. The index is passed on as the code gives it;
// refusing one outside the parameters is the manager's business.
class IGameParameterPort {
public:
    virtual ~IGameParameterPort() = default;
    virtual int32_t Get(uint32_t index) = 0;
    virtual void Set(uint32_t index, int32_t value) = 0;
};

// The player's config values: typed operands of kind 3.
class IConfigValuePort {
public:
    virtual ~IConfigValuePort() = default;
    virtual int32_t GetConfigValue(int32_t index) = 0;
    virtual void SetConfigValue(int32_t index, int32_t value) = 0;
};

// The application around the machine: its window caption, the screen mode, the file layer's
// existence test, the desktop's link opener, and the requests the novel scenario makes of the
// program.
class IAppPort {
public:
    virtual ~IAppPort() = default;
    virtual void SetCaption(std::string_view text) = 0;
    virtual bool IsFullScreen() = 0;
    virtual void SetScreenMode(int fullScreen) = 0;
    virtual bool CheckFileExists(std::string_view name) = 0;
    virtual void ShellOpen(std::string_view file) = 0;
    // The application closes as by its window's close button.
    virtual void RequestClose() = 0;
    // Back to the title at the scene flow's next update.
    virtual void RequestReset() = 0;
    // The player's settings into "cfg.cfg".
    virtual void SaveConfigFile() = 0;
};
