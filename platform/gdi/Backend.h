#pragma once
// The font layer's own calls: its log line sink, what a font was matched to, and the end of
// FreeType and fontconfig. One FreeType library and one fontconfig configuration serve the
// whole process; both start on first use. Main thread only.

#include "platform/gdi/Gdi.h"
#include "platform/win32/LayerLog.h"

#include <functional>
#include <string>

namespace qzgdi {

// One line per refusal or replacement (code page 932, no trailing newline). Default: stderr.
using LogSink = qzplatform::LogSink;
LogSink SetLogSink(LogSink sink);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a font was matched to: the family fontconfig named first (UTF-8) and its file.
struct FontSource {
    std::string family;
    std::string file;
};
bool DescribeFont(HFONT font, FontSource* source);

// Fonts and contexts created and not yet deleted.
int LiveFontCount();
int LiveContextCount();

// Ends FreeType and fontconfig, to start again on next use. Refused, with a log line, while a
// font made by CreateFontA lives: call it after the last font is deleted, never from a static
// destructor.
bool Shutdown();

} // namespace qzgdi
