#pragma once
// The three lists through which every kind of device resource survives a lost device and is
// released at exit. Functions are only appended; the lists are emptied at shutdown.

#include <vector>

using DeviceCallback = void (*)();

void AddDeviceLostCallback(DeviceCallback callback);
void AddDeviceResetCallback(DeviceCallback callback);
void AddDeviceReleaseCallback(DeviceCallback callback);
// In insertion order.
void RunDeviceLostCallbacks();
void RunDeviceResetCallbacks();
void RunDeviceReleaseCallbacks();
// The lost list, then the reset list, then the release list.
void ClearDeviceCallbacks();
// What each list holds, in order.
std::vector<DeviceCallback> GetDeviceLostCallbacks();
std::vector<DeviceCallback> GetDeviceResetCallbacks();
std::vector<DeviceCallback> GetDeviceReleaseCallbacks();
