/*
 * Owns the XAudio2 engine with its mastering voice, and puts new source voices into the registry
 * for their kind. InitializeXAudio2 has to succeed before a voice can be made, because voices
 * create their engine voices through g_pXAudio2. A new voice is loaded first and registered
 * second, so a file that does not load leaves no trace in the registry. ReleaseXAudio2 tears down
 * in reverse order: voices, mastering voice, engine, COM.
 */
#include "engine/sound/QZXAudio2.h"

#include "engine/app/COMManager.h"
#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <memory>

IXAudio2* g_pXAudio2 = nullptr;
IXAudio2MasteringVoice* g_pMasteringVoice = nullptr;

namespace QZXAudio2 {

SourceVoiceManager g_SourceVoiceManager;
StreamingSourceVoiceManager g_StreamingSourceVoiceManager;

bool CreateSourceVoiceFromFile(SourceVoiceHandle* handle, const char* name) {
    auto voice = std::make_unique<SourceVoice>();
    if (FAILED(voice->LoadFile(name))) {
        return false;
    }
    SourceVoiceHandle added;
    // Until Add succeeds the unique_ptr still owns the voice, so a refused one is deleted on
    // return; release() afterwards leaves it to the registry.
    if (!g_SourceVoiceManager.Add(voice.get(), &added)) {
        return false;
    }
    voice.release();
    if (handle != nullptr) {
        *handle = added;
    }
    return true;
}

bool CreateStreamingSourceVoiceFromFile(StreamingSourceVoiceHandle* handle, const char* name) {
    auto voice = std::make_unique<StreamingSourceVoice>();
    if (FAILED(voice->Open(name))) {
        return false;
    }
    StreamingSourceVoiceHandle added;
    if (!g_StreamingSourceVoiceManager.Add(voice.get(), &added)) {
        return false;
    }
    voice.release();
    if (handle != nullptr) {
        *handle = added;
    }
    return true;
}

namespace {

// Makes the new voice before removing the old, so both exist for a moment and a failed load leaves
// *handle and its voice as they were. Unlike in the create functions, handle must not be null
// here: it is written without a test.
template <class Manager, class Make>
bool Replace(Manager& manager, typename Manager::HandleType* handle, const char* name, Make make) {
    typename Manager::HandleType created;
    if (!make(&created, name)) {
        return false;
    }
    manager.Remove(handle);
    *handle = created;
    return true;
}

} // namespace

bool ReplaceVoiceFromFile(SourceVoiceHandle* handle, const char* name) {
    return Replace(g_SourceVoiceManager, handle, name, &CreateSourceVoiceFromFile);
}

bool ReplaceVoiceFromFile(StreamingSourceVoiceHandle* handle, const char* name) {
    return Replace(g_StreamingSourceVoiceManager, handle, name,
                   &CreateStreamingSourceVoiceFromFile);
}

} // namespace QZXAudio2

namespace {

// This start-up's COM initialisation, undone at the release or a failed start.
CCOMUse g_com;

void Log(const char* text) {
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("%s", text);
    }
}

} // namespace

HRESULT InitializeXAudio2() {
    // A repeated start answers S_FALSE, which still counts as success, and leaves the COM use
    // alone, so one release balances it.
    if (g_pXAudio2 != nullptr) {
        return S_FALSE;
    }
    Log("Initialize XAudio2...\n");
    g_com.Start();
    IXAudio2* engine = nullptr;
    HRESULT hr = XAudio2CreateInstance(&engine);
    if (SUCCEEDED(hr)) {
        hr = engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR);
        if (FAILED(hr)) {
            engine->Release();
        }
    }
    if (FAILED(hr)) {
        g_com.End();
        Log("Failed Initializing XAudio2!\n");
        return hr;
    }
    IXAudio2MasteringVoice* master = nullptr;
    hr = engine->CreateMasteringVoice(&master, XAUDIO2_DEFAULT_CHANNELS, XAUDIO2_DEFAULT_SAMPLERATE,
                                      0, 0, nullptr);
    if (FAILED(hr)) {
        engine->Release();
        g_com.End();
        Log("Failed Create Mastering Voice!\n");
        return hr;
    }
    g_pXAudio2 = engine;
    g_pMasteringVoice = master;
    g_CallbackManager.AddShutdownCallback(&ReleaseXAudio2);
    Log("Success Initialization of XAudio2\n\n");
    return S_OK;
}

void ReleaseXAudio2() {
    if (g_pXAudio2 == nullptr) {
        return;
    }
    // Each voice stops and destroys its engine voice while the engine still runs.
    QZXAudio2::g_SourceVoiceManager.ReleaseAll();
    QZXAudio2::g_StreamingSourceVoiceManager.ReleaseAll();
    // XAudio2 will not destroy a mastering voice that other voices still send to, so the source
    // voices have to be gone by now.
    if (g_pMasteringVoice != nullptr) {
        g_pMasteringVoice->DestroyVoice();
        g_pMasteringVoice = nullptr;
    }
    g_pXAudio2->Release();
    g_pXAudio2 = nullptr;
    g_com.End();
    Log("Release XAudio2\n\n");
}
