#pragma once
// The payloads of the records the inspector knows, field by field, decoded from their layouts
// on its own (the tools see only the engine), so they also check the game's writers: the
// config records Config, CGShown and Readed, the save-game records GameFlags, GameParameter,
// SnapImage, Log, NovelSystem, SceneManager, BGM, LoopSE and SE, and WindowManager.

#include "engine/file/SaveData.h"

#include <string>
#include <vector>

namespace qztools {

// Under each record's "name id payload-size" line, its fields, two spaces in; names in UTF-8.
// False, with everything before the fault in out and the reason in error, when a payload is
// malformed; the listing goes on with the next record.
bool DumpContainerFields(const SaveDataLoader3::SaveData& data, std::string& out,
                         std::string& error);

// The "SnapImage" record's pixels as a binary PPM (P6, maxval 255). False, with the reason in
// error, when data has no such record or it is malformed.
bool SnapImagePpm(const SaveDataLoader3::SaveData& data, std::vector<unsigned char>& ppm,
                  std::string& error);

} // namespace qztools
