#pragma once
// Text between UTF-8, UTF-16 and the ANSI code page (932). A character the code page lacks
// becomes '?'; invalid UTF-8 becomes U+FFFD first, so '?' too. Text ends at its first NUL.
// Main thread only: all three share one conversion buffer.

#include "engine/core/QZRecycleVector.h"

#include <string>

std::string ConvertWideToAnsi(const std::u16string& text);
std::u16string ConvertUtf8ToWide(const std::string& text);
std::string ConvertUtf8ToAnsi(const std::string& text);

// The conversions' shared buffer; it only grows.
extern QZLib::recycle_vector<char> g_ConversionBuffer;
