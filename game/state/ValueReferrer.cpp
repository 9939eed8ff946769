/*
 * Reads or writes one system value, chosen by a kind number and an index, through a switch to the
 * singleton that holds it. GetValue and SetValue share the numbering, so a kind added to one needs
 * a look at the other. When a singleton's GetInstance gives null, the read is 0 and the write is
 * dropped.
 */
#include "game/state/ValueReferrer.h"

#include "engine/core/QZSingleton.h"
#include "game/app/AppCommonInfo.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"

namespace {

// Flags and parameters are numbered from 0; -1 becomes 0xFFFFFFFF, beyond any of them.
std::uint32_t Unsigned(std::int32_t index) {
    return static_cast<std::uint32_t>(index);
}

} // namespace

std::int32_t ValueReferrer::GetValue(std::uint32_t kind, std::int32_t index) {
    switch (kind) {
    case 0:
        return index;
    case 1:
        if (CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance()) {
            // The config manager takes the index signed, so a negative one arrives there
            // unchanged, unlike for parameters and flags.
            return config->GetConfigValue(index);
        }
        return 0;
    case 2:
        if (CGameParameterManager* params = CQZSingleton<CGameParameterManager>::GetInstance()) {
            return params->Get(Unsigned(index));
        }
        return 0;
    case 3:
        if (CGameFlagsManager* flags = CQZSingleton<CGameFlagsManager>::GetInstance()) {
            return flags->Get(Unsigned(index)) ? 1 : 0;
        }
        return 0;
    case 4:
        if (CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance()) {
            return common->IsFullScreen() == 1 ? 1 : 0;
        }
        return 0;
    default:
        return 0;
    }
}

// Kind 0 ends in the default case: its value is the index itself, so there is nothing to store
// into.
void ValueReferrer::SetValue(std::uint32_t kind, std::int32_t index, std::int32_t value) {
    switch (kind) {
    case 1:
        if (CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance()) {
            config->SetConfigValue(index, value);
        }
        break;
    case 2:
        if (CGameParameterManager* params = CQZSingleton<CGameParameterManager>::GetInstance()) {
            params->Set(Unsigned(index), value);
        }
        break;
    case 3:
        if (CGameFlagsManager* flags = CQZSingleton<CGameFlagsManager>::GetInstance()) {
            flags->Set(Unsigned(index), value != 0);
        }
        break;
    case 4:
        if (CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance()) {
            // Here 2 means windowed, while for a flag 2 counts as set.
            common->SetScreenMode(value == 1 ? 1 : 0);
        }
        break;
    default:
        break;
    }
}
