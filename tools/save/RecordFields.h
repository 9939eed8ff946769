#pragma once
// The payloads of the records the inspector knows, field by field: Config, CGShown, Readed,
// GameFlags, GameParameter and WindowManager.

#include "engine/file/SaveData.h"

#include <string>

namespace qztools {

// Under each record's "name id payload-size" line, its fields, two spaces in; names in UTF-8.
// False, with everything before the fault in out and the reason in error, when a payload is
// malformed; the listing goes on with the next record.
bool DumpContainerFields(const SaveDataLoader3::SaveData& data, std::string& out,
                         std::string& error);

} // namespace qztools
