#pragma once
// Script files through the file layer (so from disk or from an archive) into a builder, and the
// module build every script component repeats.

#include <angelscript.h>
#include <angelscript/scriptbuilder.h>

// Reads one script file with CQZFile and hands its text, up to the first zero byte and with
// its Shift-JIS literals made safe, to the builder under the file name as section name. The
// builder's result (1 for a new section, 0 for one already there) on success; -1 for a file
// the file layer could not read (it has logged why) or an empty one (an engine error line).
// A file's #include lines come back here, resolved against the including file's folder.
int LoadScriptSection(CScriptBuilder& builder, const char* name);

// Builds one script file into a new module of the engine and returns it, or null when the
// build fails (the compiler's messages are in the log). Each build gets a module of its own,
// so two owners of one file keep separate globals and a rebuild never reaches a script that
// is running; the section keeps the file name, so log lines name the file. A file that could
// not be read gives an empty module, and *fileRead (when given) tells that case apart. The
// caller owns the module and discards it when done, never while one of its contexts is
// suspended in it.
asIScriptModule* BuildScriptModule(asIScriptEngine* engine, const char* name,
                                   bool* fileRead = nullptr);
