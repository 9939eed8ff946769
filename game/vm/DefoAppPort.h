#pragma once
// The application port as the program has it: each call goes to the real component.

#include "game/vm/CorePorts.h"

class CDefoAppPort : public IAppPort {
public:
    // The caption of the application's window.
    void SetCaption(std::string_view text) override;
    bool IsFullScreen() override;
    void SetScreenMode(int fullScreen) override;
    bool CheckFileExists(std::string_view name) override;
    // Links only; a refused file gets one log line.
    void ShellOpen(std::string_view file) override;
    // Each does nothing while its component does not live.
    void RequestClose() override;
    void RequestReset() override;
    void SaveConfigFile() override;
};
