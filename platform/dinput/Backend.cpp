/*
 * Defines the DirectInput constants that the header only declares and picks the backend behind
 * DirectInput8CreateInstance. SetFactory swaps one process-wide factory under a lock; a later
 * creation uses the factory in force at that moment, or SDL when it is empty. Objects already made
 * are not affected.
 */
#include "platform/dinput/Backend.h"

#include <mutex>
#include <utility>

const GUID GUID_SysKeyboard = {
    0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {
    0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// DirectInput names its properties by small numbers in a GUID's place; the range is 4.
const GUID DIPROP_RANGE = {4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// 256 gives one state byte for each BYTE key code.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE)};

namespace {

std::mutex g_factoryLock;
qzdinput::Factory g_factory;

} // namespace

namespace qzdinput {

Factory SetFactory(Factory factory) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return std::exchange(g_factory, std::move(factory));
}

std::optional<BYTE> KeyCodeOfName(std::string_view name) {
    struct Key {
        std::string_view name;
        BYTE code;
    };
#define QZ_DIK_ENTRY(key, code) {#key, code},
    static constexpr Key kKeys[] = {QZ_DIK_KEYS(QZ_DIK_ENTRY)};
#undef QZ_DIK_ENTRY
    for (const Key& key : kKeys) {
        if (key.name == name) {
            return key.code;
        }
    }
    return std::nullopt;
}

} // namespace qzdinput

HRESULT DirectInput8CreateInstance(IDirectInput8A** object) {
    if (object == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *object = nullptr;
    qzdinput::Factory factory;
    {
        // Only the copy is made under the lock: the factory runs after release, so it may itself
        // call SetFactory without deadlocking on a non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(object) : qzdinput::CreateSdlDirectInput(object);
}
