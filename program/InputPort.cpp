/*
 * Forwards the novel system's next and skip questions to the virtual input device, looked up
 * afresh per call; without a device both answer false.
 */
#include "program/InputPort.h"

#include "engine/core/QZSingleton.h"
#include "engine/input/VirtualInputDevice.h"

bool CVirtualInputPort::IsNext() {
    CVirtualInputDevice* input = CQZSingleton<CVirtualInputDevice>::GetInstance();
    return input != nullptr && input->IsNext();
}

bool CVirtualInputPort::IsSkipHeld() {
    CVirtualInputDevice* input = CQZSingleton<CVirtualInputDevice>::GetInstance();
    return input != nullptr && input->IsSkipHeld();
}
