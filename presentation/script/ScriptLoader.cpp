/*
 * Loads script files and the files they include into a CScriptBuilder and builds them into a
 * module. BuildScriptModule adds the main file; the builder then calls IncludeScript for each
 * include, which comes back through LoadScriptSection, so nested includes take the same path. File
 * text passes through EscapeShiftJisLiterals before the builder sees it.
 */
#include "presentation/script/ScriptLoader.h"

#include "engine/file/Path.h"
#include "engine/file/QZFile.h"
#include "presentation/script/ShiftJisLiterals.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// The working folder as the message shows it, at most 256 bytes.
std::string WorkingFolder() {
    // With a null buffer getcwd allocates one of the needed size, which has to be freed here.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return {};
    }
    std::string folder(cwd, strnlen(cwd, 256));
    free(cwd);
    return folder;
}

// As LoadScriptSection; *read tells whether the text reached the builder at all.
int AddScriptFile(CScriptBuilder& builder, const char* name, bool* read) {
    *read = false;
    CQZFile file;
    const unsigned char* data = file.LoadText(name);
    if (data == nullptr) {
        return -1;
    }
    // An empty file is reported through the engine and fails like one that could not be loaded,
    // leaving the read flag false.
    if (file.GetSize() == 0) {
        std::string text = "Failed to load script file '" + WorkingFolder() + name + "'";
        if (asIScriptEngine* engine = builder.GetEngine()) {
            engine->WriteMessage(name, 0, 0, asMSGTYPE_ERROR, text.c_str());
        }
        return -1;
    }
    const auto* text = reinterpret_cast<const char*>(data);
    // The text ends at its first zero byte or, if there is none, at the file size, so a missing
    // terminator is not read past.
    std::string code =
        EscapeShiftJisLiterals(std::string_view(text, strnlen(text, file.GetSize())));
    *read = true;
    return builder.AddSectionFromMemory(name, code.c_str(), static_cast<unsigned>(code.size()));
}

bool HasSection(const CScriptBuilder& builder, const std::string& name) {
    for (unsigned i = 0; i < builder.GetSectionCount(); ++i) {
        if (builder.GetSectionName(i) == name) {
            return true;
        }
    }
    return false;
}

// An include names a file beside the including one; one that is not there is taken as
// written, from the game folder.
int IncludeScript(const char* include, const char* from, CScriptBuilder* builder, void*) {
    std::string name = include != nullptr ? include : "";
    const std::string source = from != nullptr ? from : "";
    const std::string folder = GetFolderOfPath(source);
    // If b.as is included from a file in folder AS, b.as in that folder is tried first. When the
    // source path has no separate folder to offer, the name is used as written.
    if (folder != source) {
        std::string beside = CombinePath(folder, name);
        if (CheckFileExists(beside.c_str())) {
            name = beside;
        }
    }
    // A file included from two places is added once, as a second copy would define everything
    // twice. Zero tells the builder that the include succeeded.
    if (HasSection(*builder, name)) {
        return 0;
    }
    return LoadScriptSection(*builder, name.c_str());
}

// No pragma means anything here; without this callback the builder drops the whole section.
int IgnorePragma(const std::string&, CScriptBuilder&, void*) {
    return 0;
}

} // namespace

int LoadScriptSection(CScriptBuilder& builder, const char* name) {
    bool read = false;
    return AddScriptFile(builder, name != nullptr ? name : "", &read);
}

asIScriptModule* BuildScriptModule(asIScriptEngine* engine, const char* name, bool* fileRead) {
    // Numbers every build, so the same path built twice gives names ending in #1 and #2, and the
    // second module does not replace the first in a shared engine.
    static unsigned long long s_builds = 0;
    if (fileRead != nullptr) {
        *fileRead = false;
    }
    if (engine == nullptr || name == nullptr) {
        return nullptr;
    }
    const std::string moduleName = std::string(name) + "#" + std::to_string(++s_builds);
    CScriptBuilder builder;
    builder.SetIncludeCallback(&IncludeScript, nullptr);
    builder.SetPragmaCallback(&IgnorePragma, nullptr);
    if (builder.StartNewModule(engine, moduleName.c_str()) < 0) {
        return nullptr;
    }
    bool read = false;
    AddScriptFile(builder, name, &read);
    if (fileRead != nullptr) {
        *fileRead = read;
    }
    if (builder.BuildModule() < 0) {
        // A failed build can leave its module in the engine under this name, so it is looked up
        // without creating one and discarded.
        if (asIScriptModule* failed = engine->GetModule(moduleName.c_str(), asGM_ONLY_IF_EXISTS)) {
            failed->Discard();
        }
        return nullptr;
    }
    return engine->GetModule(moduleName.c_str(), asGM_ONLY_IF_EXISTS);
}
