#include "engine/core/QZCallbackManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_calls;
void A() {
    g_calls += "a";
}
void B() {
    g_calls += "b";
}

TEST(CallbackManager, TheGlobalIsTheInstance) {
    EXPECT_EQ(CQZCallbackManager::GetInstancePtr(), &g_CallbackManager);
}

// On the global: a second manager would take the published pointer, and its end would leave
// the global unpublished for every later test.
TEST(CallbackManager, ShutdownListRunsInOrderAndStays) {
    CQZCallbackManager& manager = g_CallbackManager;
    manager.ClearAll();
    g_calls.clear();
    manager.CallShutdownList();
    EXPECT_EQ(g_calls, "");
    manager.AddShutdownCallback(&B);
    manager.AddShutdownCallback(&A);
    manager.CallShutdownList();
    manager.CallShutdownList();
    EXPECT_EQ(g_calls, "baba");
    manager.CallFirstList();
    manager.CallSecondList();
    EXPECT_EQ(g_calls, "baba");
    manager.ClearAll();
    manager.CallShutdownList();
    EXPECT_EQ(g_calls, "baba");
}

} // namespace
