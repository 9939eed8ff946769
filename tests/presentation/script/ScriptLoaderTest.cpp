/*
 * Follows a script from file to built module: reading it from disk or an archive, resolving
 * includes, dropping text that isn't script, compiling, and turning compiler messages into log
 * lines. The tests put files into the fixture's folder, build them, and often compare the whole
 * log, so an extra line fails as surely as a missing one. Where LoadScriptSection is called
 * directly, the CScriptBuilder must have started a module first.
 */
#include "presentation/script/ScriptLoader.h"
#include "tests/presentation/script/ScriptTestSupport.h"

#include "engine/file/QZFileArchiveSystem.h"
#include "presentation/script/ScriptHost.h"

#include <unistd.h>

namespace {

using qztest::ScriptTest;

// The file layer's own line for a file it cannot read: "ファイル[name]の読み込みに失敗".
std::string FileLayerLine(const std::string& name) {
    // The bytes are Shift-JIS, written as escapes so that the expected text doesn't depend on the
    // encoding of this source.
    return "\x83\x74\x83\x40\x83\x43\x83\x8B[" + name +
           "]\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n";
}

std::string WorkingFolder() {
    char buffer[4096];
    // Falls back to an empty string when getcwd fails, for instance on a path too long for the
    // buffer.
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

class ScriptLoader : public ScriptTest {};

TEST_F(ScriptLoader, CompilerMessagesBecomeLogLines) {
    EXPECT_EQ(BuildText("AS\\Foo.as", "void f()\n{\n      x = 1;\n}\n"), nullptr);
    // Rows and columns count from 1: six spaces put x at column 7. ERR is padded to four
    // characters so that it lines up with INFO and WARN.
    EXPECT_EQ(Log(), "AS\\Foo.as(1,1) : INFO : Compiling void f()\n"
                     "AS\\Foo.as(3,7) : ERR  : No matching symbol 'x'\n");
}

TEST_F(ScriptLoader, WarningsAreLoggedAndTheBuildGoesOn) {
    asIScriptModule* module = BuildText("AS\\Warn.as", "string f() { return 'a\\qb'; }\n");
    ASSERT_NE(module, nullptr);
    // Column 21 is the opening quote of the literal, not the bad escape inside it. The script
    // itself sees a single backslash before the q.
    EXPECT_EQ(Log(), "AS\\Warn.as(1,1) : INFO : Compiling string f()\n"
                     "AS\\Warn.as(1,21) : WARN : Invalid escape sequence\n");
}

TEST_F(ScriptLoader, MessageLinesKeepPercentSigns) {
    asSMessageInfo message{};
    // The percent signs sit in both the section and the message. If either were used as a printf
    // format, %d and %s would be expanded from arguments that don't exist.
    message.section = "AS\\100%d.as";
    message.row = 4;
    message.col = 2;
    message.type = static_cast<asEMsgType>(3); // no type the engine has: an error
    message.message = "50%s done %n";
    ScriptMessageCallback(&message, nullptr);
    EXPECT_EQ(Log(), "AS\\100%d.as(4,2) : ERR  : 50%s done %n\n");
}

TEST_F(ScriptLoader, EmptyFileGivesItsOwnErrorLineAndMinusOne) {
    WriteContent("AS\\Foo.as", "");
    CScriptBuilder builder;
    ASSERT_GE(builder.StartNewModule(m_engine, "empty"), 0);
    EXPECT_EQ(LoadScriptSection(builder, "AS\\Foo.as"), -1);
    // The message joins the working folder and the name with nothing between them.
    EXPECT_EQ(Log(), "AS\\Foo.as(0,0) : ERR  : Failed to load script file '" + WorkingFolder() +
                         "AS\\Foo.as'\n");
}

TEST_F(ScriptLoader, MissingFileLogsOnlyTheFileLayerAndBuildsAnEmptyModule) {
    // Starts as true so that the false checked below must have come from the call.
    bool read = true;
    asIScriptModule* module = BuildScriptModule(m_engine, "AS\\Missing.as", &read);
    // A missing file still gives a module, so the pointer alone doesn't tell a caller that the
    // read failed. The read flag does, and looking up a function in the module gives null.
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(read);
    EXPECT_EQ(module->GetFunctionCount(), 0u);
    EXPECT_EQ(module->GetFunctionByDecl("void Initialize()"), nullptr);
    EXPECT_EQ(Log(), FileLayerLine("AS\\Missing.as"));
}

TEST_F(ScriptLoader, SectionResultsAndTheReadFlag) {
    WriteContent("AS\\A.as", "void a() {}\n");
    CScriptBuilder builder;
    ASSERT_GE(builder.StartNewModule(m_engine, "sections"), 0);
    EXPECT_EQ(LoadScriptSection(builder, "AS\\A.as"), 1);
    // The result is 1 when a section was added and 0 when that file is already in the module. The
    // second call adds nothing, so the count stays at 1.
    EXPECT_EQ(LoadScriptSection(builder, "AS\\A.as"), 0);
    EXPECT_EQ(builder.GetSectionCount(), 1u);

    bool read = false;
    EXPECT_NE(BuildScriptModule(m_engine, "AS\\A.as", &read), nullptr);
    EXPECT_TRUE(read);
}

// Text after a zero byte is not script.
TEST_F(ScriptLoader, TextEndsAtItsFirstZeroByte) {
    // The length 27 is needed because a std::string made from the bare literal would stop at the
    // zero byte. Those 27 bytes are 12 up to the newline, the zero, and 14 of b(). The unknown x
    // in b() would break the build if that part were compiled.
    asIScriptModule* module =
        BuildText("AS\\Zero.as", std::string("void a() {}\n\0void b() { x }", 27));
    ASSERT_NE(module, nullptr) << Log();
    EXPECT_NE(module->GetFunctionByDecl("void a()"), nullptr);
    EXPECT_EQ(module->GetFunctionByDecl("void b()"), nullptr);
}

TEST_F(ScriptLoader, FailedBuildLeavesNoModuleBehind) {
    const asUINT before = m_engine->GetModuleCount();
    EXPECT_EQ(BuildText("AS\\Comments.as", "// nothing\n/* at all */\n"), nullptr);
    EXPECT_EQ(m_engine->GetModuleCount(), before);
    // A file of comments only is read but holds nothing to build. The message belongs to no
    // section, so the name before (0,0) is empty.
    EXPECT_EQ(Log(), "(0,0) : ERR  : Nothing was built in the module\n");
}

TEST_F(ScriptLoader, IncludesBesideTheFileOrAsWritten) {
    // Beside.as names Up.as from its own folder.
    WriteContent("AS\\lib\\Beside.as", "#include \"..\\Up.as\"\nint Beside() { return 1; }\n");
    // This one lies outside AS, so it is found only by the path as written. lib\Beside.as is found
    // beside Main.as, and ..\Up.as taken from AS\lib leads to AS\Up.as.
    WriteContent("common\\Written.as", "int Written() { return 2; }\n");
    WriteContent("AS\\Up.as", "int Up() { return 3; }\n");
    asIScriptModule* module =
        BuildText("AS\\Main.as", "#include \"lib\\Beside.as\"\n"
                                 "#include \"common\\Written.as\"\n"
                                 "int f() { return Beside() + Written() + Up(); }\n");
    // f() needn't run: had one of the three files not been loaded, its function would be unknown
    // and the build would fail.
    ASSERT_NE(module, nullptr) << Log();
    EXPECT_EQ(Log(), "");
}

// A file two others include is loaded once, so its functions are declared once.
TEST_F(ScriptLoader, AFileIncludedTwiceIsLoadedOnce) {
    WriteContent("AS\\Common.as", "int Common() { return 1; }\n");
    WriteContent("AS\\A.as", "#include \"Common.as\"\nint A() { return Common(); }\n");
    WriteContent("AS\\B.as", "#include \"Common.as\"\nint B() { return Common(); }\n");
    // Common.as is reached three times here, through A.as, B.as and Main.as itself. A second copy
    // of Common() would be a compile error.
    asIScriptModule* module =
        BuildText("AS\\Main.as", "#include \"A.as\"\n#include \"B.as\"\n#include \"Common.as\"\n"
                                 "int f() { return A() + B(); }\n");
    ASSERT_NE(module, nullptr) << Log();
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptLoader, IncludedFilesGetTheShiftJisPassToo) {
    // Both characters end in 0x5C, the backslash byte. Taken as plain text, the last one would
    // escape the closing quote and the literal would never end, so the text has to be treated
    // before it reaches the compiler.
    WriteContent("AS\\Text.as", "string Text() { return \"\x95\x5C\x83\x5C\"; }\n");
    asIScriptModule* module =
        BuildText("AS\\Main.as", "#include \"Text.as\"\nstring f() { return Text(); }\n");
    ASSERT_NE(module, nullptr) << Log();
    EXPECT_EQ(Returned(module, "string f()"), "\x95\x5C\x83\x5C");
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptLoader, MissingIncludeLogsTheFileLayerLine) {
    BuildText("AS\\Main.as", "#include \"Gone.as\"\nvoid f() {}\n");
    // One line only, with the name as written: not finding the file beside Main.as logs nothing of
    // its own.
    EXPECT_EQ(Log(), FileLayerLine("Gone.as"));
}

TEST_F(ScriptLoader, ConditionalCodeIsRemovedAndPragmasIgnored) {
    // SOME_WORD isn't defined, so the block goes. Its body isn't valid script and would stop the
    // build if it were kept.
    asIScriptModule* module = BuildText("AS\\Cond.as", "#pragma anything at all\n"
                                                       "#if SOME_WORD\n"
                                                       "void Hidden() { not script }\n"
                                                       "#endif\n"
                                                       "void Shown() {}\n");
    ASSERT_NE(module, nullptr) << Log();
    EXPECT_EQ(module->GetFunctionByDecl("void Hidden()"), nullptr);
    EXPECT_NE(module->GetFunctionByDecl("void Shown()"), nullptr);
    EXPECT_EQ(Log(), "");
}

// Each build is a module of its own, its section still named after the file.
TEST_F(ScriptLoader, EveryBuildGetsItsOwnModule) {
    const std::string text = "int g = 0;\nint Next() { return ++g; }\n";
    asIScriptModule* first = BuildText("AS\\Twice.as", text);
    // No text is passed, so this builds the file the first call left on disk.
    asIScriptModule* second = Build("AS\\Twice.as");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(std::string(first->GetName()), second->GetName());
    // rfind from position 0 can match only at the start, so this tests the prefix. What follows
    // the # is what keeps the two names apart.
    EXPECT_EQ(std::string(first->GetName()).rfind("AS\\Twice.as#", 0), 0u);
    EXPECT_EQ(m_engine->GetModuleCount(), 2u);
}

// A script in an archive includes one beside it in the archive and one on disk.
TEST_F(ScriptLoader, IncludesFromAnArchive) {
    // The archive has to be in the working folder before Initialize, since the Exists check
    // depends on its entries.
    WriteContent("scripts.arc", qztest::ReadFile(QZ_SCRIPT_ARCHIVE));
    WriteContent("AS\\Disk.as", "int Disk() { return 2; }\n");
    g_FileArchiveSystem.Initialize(kArchiveKey, false, true);
    ASSERT_TRUE(g_FileArchiveSystem.Exists("AS\\Packed.as"));
    asIScriptModule* module = Build("AS\\Packed.as");
    // The archive system is global and outlives the test. Clearing it before the next ASSERT keeps
    // the entries from leaking into later tests when the build fails.
    g_FileArchiveSystem.ClearEntries();
    ASSERT_NE(module, nullptr) << Log();
    // Run by hand because Returned reads string results only, and f() returns an int.
    asIScriptContext* context = m_engine->CreateContext();
    context->Prepare(module->GetFunctionByDecl("int f()"));
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(context->GetReturnDWord(), 42u);
    context->Release();
    EXPECT_EQ(Log(), "");
}

} // namespace
