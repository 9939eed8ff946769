/*
 * Checks what scripts can rely on in the engine: its properties, the math functions, the config
 * index names, arrays and get_ accessors. The first test makes a bare engine and shuts it down
 * itself. The others use the fixture, which writes a small script into the test's own folder,
 * builds it and runs it, with compile errors readable through Log().
 */
#include "presentation/script/ScriptHost.h"
#include "tests/presentation/script/ScriptTestSupport.h"

#include <cmath>

namespace {

using qztest::ScriptTest;

TEST(ScriptEngineSetup, Properties) {
    asIScriptEngine* engine = CreateScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetEngineProperty(asEP_SCRIPT_SCANNER), 0u);
    EXPECT_EQ(engine->GetEngineProperty(asEP_STRING_ENCODING), 0u);
    EXPECT_EQ(engine->GetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE), 2u);
    EXPECT_EQ(engine->GetEngineProperty(asEP_MAX_STACK_SIZE), 1024u * 1024u);
    EXPECT_EQ(engine->GetEngineProperty(asEP_MAX_CALL_STACK_SIZE), 10000u);
    engine->ShutDownAndRelease();
}

class ScriptHost : public ScriptTest {
protected:
    // Wraps the expression in a one-line script function and runs it, so the expression has to
    // convert to float.
    float Float(const std::string& expression) {
        asIScriptModule* module =
            BuildText("AS\\Math.as", "float f() { return " + expression + "; }\n");
        EXPECT_NE(module, nullptr) << expression << "\n" << Log();
        if (module == nullptr) {
            // ASSERT can't be used in a function that returns a value, hence the EXPECT and this
            // early return. NAN equals nothing, so the caller's comparison fails too.
            return NAN;
        }
        asIScriptContext* context = m_engine->CreateContext();
        context->Prepare(module->GetFunctionByDecl("float f()"));
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
        float value = context->GetReturnFloat();
        context->Release();
        module->Discard();
        return value;
    }
};

TEST_F(ScriptHost, MathFunctions) {
    struct Case {
        const char* expression;
        float expected;
    };
    const Case kCases[] = {
        {"cos(0.5f)", std::cos(0.5f)},
        {"sin(0.5f)", std::sin(0.5f)},
        {"tan(0.5f)", std::tan(0.5f)},
        {"acos(0.5f)", std::acos(0.5f)},
        {"asin(0.5f)", std::asin(0.5f)},
        {"atan(0.5f)", std::atan(0.5f)},
        {"atan2(1.0f, -1.0f)", std::atan2(1.0f, -1.0f)},
        {"cosh(0.5f)", std::cosh(0.5f)},
        {"sinh(0.5f)", std::sinh(0.5f)},
        {"tanh(0.5f)", std::tanh(0.5f)},
        {"log(8.0f)", std::log(8.0f)},
        {"log10(1000.0f)", 3.0f},
        {"pow(2.0f, 10.0f)", 1024.0f},
        {"sqrt(2.0f)", std::sqrt(2.0f)},
        {"ceil(-1.5f)", -1.0f},
        {"abs(-2.5f)", 2.5f},
        {"floor(-1.5f)", -2.0f},
        {"fraction(-1.25f)", -0.25f},
        {"fraction(3.75f)", 0.75f},
    };
    for (const Case& c : kCases) {
        // Compared exactly, with no tolerance. fraction keeps the sign: -1.25 less its whole part
        // -1 is -0.25, where subtracting floor would give 0.75.
        EXPECT_EQ(Float(c.expression), c.expected) << c.expression;
    }
}

TEST_F(ScriptHost, ConfigIndicesArraysAndAccessors) {
    asIScriptModule* module = BuildText(
        "AS\\Host.as",
        "int[] values = {CFG_VOLUME_BGM, CFG_VOLUME_SE, CFG_VOLUME_VOICE, CFG_CHAR_DRAW_INTERVAL,\n"
        "                CFG_AUTOMODE_WAIT_FRAME, CFG_ENABLE_FAST_SKIP, CFG_STOP_VOICE,\n"
        "                USER_CFG_INDEX};\n"
        "class Holder { int v = 4; int get_value() { return v; } }\n"
        "string f() {\n"
        "  string s;\n"
        "  for (uint i = 0; i < values.length(); ++i) s += values[i];\n"
        "  Holder h;\n"
        "  array<int> more = {h.value};\n"
        "  return s + '|' + more[0];\n"
        "}\n");
    ASSERT_NE(module, nullptr) << Log();
    // The eight config names count up from 0, giving 01234567. The 4 comes from h.value, which
    // reaches get_value() under accessor mode 2 though it isn't marked property.
    EXPECT_EQ(Returned(module, "string f()"), "01234567|4");
    EXPECT_EQ(Log(), "");
}

} // namespace
