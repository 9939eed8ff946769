/*
 * Loads a file's bytes by name from the disk or from the mounted archives, or opens a stdio stream
 * on a disk file. CQZFile's loads meet in LoadAs, which tries both sources in the order the
 * archive system asks for; the ReadWholeFile functions use the disk alone. Sizes come back beside
 * the pointer, in g_lastDiskReadSize or the archive system's last read size, so they must be
 * fetched before the next read. Temp results lie in shared scratch buffers and are overwritten by
 * later Temp loads.
 */
#include "engine/file/QZFile.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/QZFileArchiveSystem.h"
#include "platform/win32/FileSystem.h"

#include <string>

// constinit rules out dynamic initialization, so both buffers are ready before any static
// constructor runs.
constinit QZLib::recycle_vector<unsigned char> g_FileReadBuffer;
constinit QZLib::recycle_vector<unsigned char> g_FileDecodeBuffer;

namespace {

// "ファイル[%s]の読み込みに失敗\n" in code page 932.
constexpr char kLoadFailed[] = "\x83\x74\x83\x40\x83\x43\x83\x8B[%s]"
                               "\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\n";
constexpr char kRefused[] = "Refused file name [%s]\n";

// After a whole or text read this is meaningful only if the read returned data; a failed one may
// leave an older size or that of the file it could not read.
std::uint32_t g_lastDiskReadSize = 0;

using Target = CQZFile::Kind;

// A null name is treated as the empty name, so the callers need no check of their own.
qzplatform::HostPath Resolve(const char* name) {
    return qzplatform::HostPathFor(GetApplicationFolder(), name != nullptr ? name : "");
}

bool IsFile(const qzplatform::HostPath& host) {
    return host.status == qzplatform::PathStatus::Ok &&
           GetFileAttributesA(host.path.c_str()) == FILE_ATTRIBUTE_NORMAL;
}

// Closes the handle on each way out of ReadHostFile. Copies are forbidden because two owners would
// close one handle twice.
class ScopedFile {
public:
    explicit ScopedFile(HANDLE file) : m_file(file) {}
    ~ScopedFile() {
        if (m_file != INVALID_HANDLE_VALUE) {
            CloseHandle(m_file);
        }
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    HANDLE Get() const { return m_file; }

private:
    HANDLE m_file;
};

// The whole file in one read, into a new array (one byte longer for text) or the read scratch
// buffer. The size goes to *size once the file is open.
unsigned char* ReadHostFile(const std::string& path, Target target, std::uint32_t* size) {
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    DWORD high = 0;
    // 0xFFFFFFFF is both the failure value and a possible low half of a real size. Only the last
    // error tells them apart, so it has to be cleared before the call.
    SetLastError(ERROR_SUCCESS);
    DWORD low = GetFileSize(file.Get(), &high);
    if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0) {
        // Sizes are 32-bit throughout; a larger file would be read short.
        return nullptr;
    }
    *size = low;
    unsigned char* data = nullptr;
    switch (target) {
    case Target::Whole:
        // For an empty file new still gives a non-null pointer, so a size of 0 counts as a
        // successful load.
        data = new unsigned char[low];
        break;
    case Target::Text:
        data = new unsigned char[static_cast<std::size_t>(low) + 1];
        break;
    case Target::Temp:
        data = g_FileReadBuffer.Reserve(low);
        break;
    }
    DWORD read = 0;
    // A short read is a failure too. The scratch buffer keeps its memory; only the arrays made
    // above are deleted.
    if (!ReadFile(file.Get(), data, low, &read, nullptr) || read != low) {
        if (target != Target::Temp) {
            delete[] data;
        }
        return nullptr;
    }
    if (target == Target::Text) {
        data[low] = 0;
    }
    return data;
}

// Only Temp reads reset the shared size on failure; the other kinds leave it as it stands.
unsigned char* ReadDisk(const qzplatform::HostPath& host, Target target) {
    if (!IsFile(host)) {
        if (target == Target::Temp) {
            g_lastDiskReadSize = 0;
        }
        return nullptr;
    }
    unsigned char* data = ReadHostFile(host.path, target, &g_lastDiskReadSize);
    if (data == nullptr && target == Target::Temp) {
        g_lastDiskReadSize = 0;
    }
    return data;
}

unsigned char* ReadArchive(const char* name, Target target) {
    std::string key = name != nullptr ? name : "";
    switch (target) {
    case Target::Whole:
        return g_FileArchiveSystem.ReadEntry(key);
    case Target::Text:
        return g_FileArchiveSystem.ReadEntryText(key);
    case Target::Temp:
        return g_FileArchiveSystem.ReadEntryTemp(key);
    }
    return nullptr;
}

} // namespace

// The last comparison serves both questions: a folder matches only when wantDirectory is true,
// anything else that exists only when it is false.
bool CheckPathExists(const char* name, bool wantDirectory) {
    qzplatform::HostPath host = Resolve(name);
    if (host.status != qzplatform::PathStatus::Ok) {
        return false;
    }
    DWORD attributes = GetFileAttributesA(host.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantDirectory;
}

bool CheckFileExists(const char* name) {
    // The null check comes first because Exists takes a std::string, which cannot be built from a
    // null pointer.
    if (name != nullptr && g_FileArchiveSystem.Exists(name)) {
        return true;
    }
    return CheckPathExists(name, false);
}

unsigned char* ReadWholeFile(const char* name) {
    return ReadDisk(Resolve(name), Target::Whole);
}

unsigned char* ReadWholeFileText(const char* name) {
    return ReadDisk(Resolve(name), Target::Text);
}

unsigned char* ReadWholeFileTemp(const char* name) {
    return ReadDisk(Resolve(name), Target::Temp);
}

std::uint32_t GetLastDiskReadSize() {
    return g_lastDiskReadSize;
}

CQZFile::~CQZFile() {
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
    FreeData();
}

// Deletes only an owned array, but forgets the pointer in every case, so a caller who took the
// data must already hold it.
void CQZFile::FreeData() {
    if (m_pData != nullptr && m_ownsData == 1 && !m_bStreamOpened) {
        delete[] m_pData;
    }
    m_pData = nullptr;
}

unsigned char* CQZFile::Load(const char* name) {
    return LoadAs(name, Kind::Whole);
}

unsigned char* CQZFile::LoadText(const char* name) {
    return LoadAs(name, Kind::Text);
}

unsigned char* CQZFile::LoadTemp(const char* name) {
    return LoadAs(name, Kind::Temp);
}

unsigned char* CQZFile::LoadAs(const char* name, Kind kind) {
    // One object, one result: whatever an earlier use left goes first.
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
    // Has to be cleared before FreeData, which deletes nothing while the flag is set.
    m_bStreamOpened = false;
    FreeData();
    m_size = 0;
    // Comes after FreeData, which still needs the earlier ownership to release an array from a
    // previous load. The new data will belong to the scratch buffer, so the destructor must not
    // delete it.
    if (kind == Kind::Temp) {
        m_ownsData = 0;
    }

    const qzplatform::HostPath host = Resolve(name);
    auto fromDisk = [&] {
        m_pData = ReadDisk(host, kind);
        if (m_pData != nullptr) {
            m_size = g_lastDiskReadSize;
        }
        return m_pData != nullptr;
    };
    auto fromArchive = [&] {
        m_pData = ReadArchive(name, kind);
        if (m_pData != nullptr) {
            m_size = g_FileArchiveSystem.GetLastReadSize();
        }
        return m_pData != nullptr;
    };
    // The second source is tried only when the first gave null, so a file in both places is read
    // once, from the preferred one.
    bool loaded = g_FileArchiveSystem.IsArchiveFirst() ? (fromArchive() || fromDisk())
                                                       : (fromDisk() || fromArchive());
    if (!loaded) {
        const char* shown = name != nullptr ? name : "";
        CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance();
        // Logged only here, since a name refused for the disk may still have been found in an
        // archive.
        if (host.status == qzplatform::PathStatus::Refused) {
            log->Write(kRefused, shown);
        }
        log->Write(kLoadFailed, shown);
        m_size = 0;
        return nullptr;
    }
    return m_pData;
}

// Gives up any loaded data before it tries the name, so a failed open leaves neither data nor
// stream. A refused name is logged; the other failures show only in the return value.
bool CQZFile::OpenStream(const char* name) {
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
    m_bStreamOpened = false;
    FreeData();
    const qzplatform::HostPath host = Resolve(name);
    if (host.status == qzplatform::PathStatus::Refused) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write(kRefused, name != nullptr ? name : "");
        return true;
    }
    if (host.status != qzplatform::PathStatus::Ok) {
        return true;
    }
    m_pStream = qzplatform::OpenStdioFile(host.path.c_str(), "rb");
    if (m_pStream == nullptr) {
        return true;
    }
    m_bStreamOpened = true;
    return false;
}
