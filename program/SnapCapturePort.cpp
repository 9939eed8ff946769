/*
 * Forwards the two thumbnail steps to the snap image, looked up at each call so that no pointer
 * outlives it.
 */
#include "program/SnapCapturePort.h"

#include "engine/core/QZSingleton.h"
#include "game/state/SnapImage.h"

void CDefoSnapCapturePort::BeginRender() {
    if (CSnapImage* snap = CQZSingleton<CSnapImage>::PeekInstance()) {
        snap->BeginRender();
    }
}

void CDefoSnapCapturePort::Capture() {
    if (CSnapImage* snap = CQZSingleton<CSnapImage>::PeekInstance()) {
        snap->Capture();
    }
}
