/*
 * Keeps three lists of plain functions and runs each in the order of registration; nothing removes
 * duplicates, so a function added twice runs twice.
 */
#include "engine/graphics/DeviceCallbacks.h"

#include <cstddef>
#include <vector>

namespace {

// A function-local static is built on first use, so a global's constructor in another source file
// can already register a callback.
std::vector<DeviceCallback>& Lost() {
    static std::vector<DeviceCallback> list;
    return list;
}
std::vector<DeviceCallback>& Reset() {
    static std::vector<DeviceCallback> list;
    return list;
}
std::vector<DeviceCallback>& Release() {
    static std::vector<DeviceCallback> list;
    return list;
}

// The size is read again on each pass, so a callback appended during the run is called in that
// same run.
void RunAll(const std::vector<DeviceCallback>& list) {
    // A callback may append; index so the loop survives it.
    for (size_t i = 0; i < list.size(); ++i) {
        // Null entries are accepted on registration and skipped here.
        if (list[i] != nullptr) {
            list[i]();
        }
    }
}

} // namespace

void AddDeviceLostCallback(DeviceCallback callback) {
    Lost().push_back(callback);
}
void AddDeviceResetCallback(DeviceCallback callback) {
    Reset().push_back(callback);
}
void AddDeviceReleaseCallback(DeviceCallback callback) {
    Release().push_back(callback);
}
void RunDeviceLostCallbacks() {
    RunAll(Lost());
}
void RunDeviceResetCallbacks() {
    RunAll(Reset());
}
void RunDeviceReleaseCallbacks() {
    RunAll(Release());
}
void ClearDeviceCallbacks() {
    Lost().clear();
    Reset().clear();
    Release().clear();
}
std::vector<DeviceCallback> GetDeviceLostCallbacks() {
    return Lost();
}
std::vector<DeviceCallback> GetDeviceResetCallbacks() {
    return Reset();
}
std::vector<DeviceCallback> GetDeviceReleaseCallbacks() {
    return Release();
}
