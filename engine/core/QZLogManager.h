#pragma once
// The plain-text log "log.txt" beside the program. Every write is its own open, append and
// close, so the file is complete whenever the program stops.

#include <string>

class CQZLogManager {
public:
    CQZLogManager() = default;
    virtual ~CQZLogManager() = default;

    // Creates or empties the file; 0 on success, else the error code of the open.
    virtual int Open(const char* name);
    // Bytes go out as given (code page 932, "\n" line ends); nothing is added. A log that
    // cannot be opened drops the write.
    virtual void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};
