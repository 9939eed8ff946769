#pragma once
// The raw file accessor the writers of binary files use (meshes, parts files). It takes host
// paths as its callers give them and reports every failure by throwing CQZFileError.

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <utility>

class CQZFileError {
public:
    enum Code : std::uint16_t {
        kOpenLoad = 1,    // "Don't Open File(Load)"
        kOpenSave = 2,    // "Don't Open File(Save)"
        kAlreadyLoad = 3, // "Already Open(Load)"
        kAlreadySave = 4, // "Already Open(Save)"
        kRead = 5,        // "Don't Read"
        kWrite = 6,       // "Don't Write"
        kGetSize = 7,     // "Don't Get Size"
    };

    CQZFileError(std::string path, std::string message, std::uint16_t code)
        : m_message(std::move(message)), m_path(std::move(path)), m_code(code) {}
    virtual ~CQZFileError() = default;

    virtual const std::string& GetPath() const { return m_path; }
    virtual const std::string& GetMessage() const { return m_message; }
    virtual std::uint16_t GetCode() const { return m_code; }

private:
    std::string m_message;
    std::string m_path;
    std::uint16_t m_code;
};

class IQZFileAccessor {
public:
    virtual ~IQZFileAccessor() = default;
    virtual bool OpenLoad(const char* path) = 0;
    virtual bool OpenSave(const char* path) = 0;
    virtual void Close() = 0;
    virtual BOOL Read(void* buffer, DWORD size) = 0;
    virtual BOOL Write(const void* buffer, DWORD size) = 0;
    virtual DWORD GetSize() = 0;
    virtual DWORD Seek(LONG distance, DWORD method) = 0;
    virtual DWORD SeekEnd() = 0;
    virtual DWORD GetPosition() const = 0;
    virtual const std::string& GetPath() const = 0;
};

// Closed, loading or saving; the opens work only from closed, and a failed open leaves it
// closed. The destructor closes an open file.
class CQZFileCtrlEX : public IQZFileAccessor {
public:
    static constexpr std::uint8_t kClosed = 255;
    static constexpr std::uint8_t kLoading = 0;
    static constexpr std::uint8_t kSaving = 1;

    CQZFileCtrlEX() = default;
    CQZFileCtrlEX(const CQZFileCtrlEX&) = delete;
    CQZFileCtrlEX& operator=(const CQZFileCtrlEX&) = delete;
    ~CQZFileCtrlEX() override { Close(); }

    // An existing file, for reading. Throws 3 when a file is open, 1 when it cannot open.
    bool OpenLoad(const char* path) override;
    // For writing, an existing file truncated, else created. Throws 4 when a file is open, 2
    // when it can do neither.
    bool OpenSave(const char* path) override;
    void Close() override;
    // Needs loading, a buffer and a size. A read that meets the end of the file succeeds with
    // the bytes there were; the position counts what was read. Throws 5.
    BOOL Read(void* buffer, DWORD size) override;
    // Needs saving, a buffer and a size. Throws 6.
    BOOL Write(const void* buffer, DWORD size) override;
    // The low 32 bits of the size. Throws 7 while closed.
    DWORD GetSize() override;
    // method: FILE_BEGIN, FILE_CURRENT or FILE_END. Does nothing while closed. The new
    // position, which a failed move leaves as it was.
    DWORD Seek(LONG distance, DWORD method) override;
    DWORD SeekEnd() override;
    DWORD GetPosition() const override { return m_position; }
    const std::string& GetPath() const override { return m_path; }

    std::uint8_t GetMode() const { return m_mode; }

private:
    bool Open(const char* path, std::uint8_t mode);

    std::string m_path;
    HANDLE m_hFile = nullptr;
    std::uint8_t m_mode = kClosed;
    DWORD m_position = 0;
};
