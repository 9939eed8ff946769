#pragma once
// The novel system's input questions, answered by this frame's virtual input device.

#include "game/novel/NovelPorts.h"

class CVirtualInputPort : public IInputPort {
public:
    bool IsNext() override;
    bool IsSkipHeld() override;
};
