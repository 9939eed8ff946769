#pragma once
// Start-up step 13 runs the system settings script, which the presentation layer owns. The
// program sets the port before the application starts; unset, the step runs nothing.

class ISystemInfoPort {
public:
    virtual ~ISystemInfoPort() = default;
    // Runs the settings script at the content path once.
    virtual void Run(const char* path) = 0;
};

void SetSystemInfoPort(ISystemInfoPort* port);
ISystemInfoPort* GetSystemInfoPort();
