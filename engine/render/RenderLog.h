#pragma once
// Numbers from scripts and save files that name nothing are logged once per value, so a bad
// number submitted every frame does not flood the log.

namespace RenderSystem {

// Writes "what value\n" the first time this (what, value) pair is seen.
void LogOncePerValue(const char* what, long long value);
// Forgets what was logged.
void ForgetLoggedValues();

} // namespace RenderSystem
