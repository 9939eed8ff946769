/*
 * Writes a label and number to the log once per pair, remembering the pairs in a set that grows
 * until ForgetLoggedValues empties it.
 */
#include "engine/render/RenderLog.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <set>
#include <string>
#include <utility>

namespace RenderSystem {

namespace {

std::set<std::pair<std::string, long long>>& Logged() {
    static std::set<std::pair<std::string, long long>> logged;
    return logged;
}

} // namespace

void LogOncePerValue(const char* what, long long value) {
    // The label's text is copied into the key, so equal labels at different addresses count as
    // one.
    if (!Logged().emplace(what, value).second) {
        return;
    }
    CQZSingleton<CQZLogManager>::GetInstance()->Write("%s %lld\n", what, value);
}

void ForgetLoggedValues() {
    Logged().clear();
}

} // namespace RenderSystem
