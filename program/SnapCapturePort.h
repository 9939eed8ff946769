#pragma once
// The novel render process's thumbnail pass over the snap image the start-up registers.

#include "presentation/renderer/RenderProcess.h"

class CDefoSnapCapturePort : public ISnapCapturePort {
public:
    // Both do nothing while there is no snap image.
    void BeginRender() override;
    void Capture() override;
};
