#pragma once

// Counts the COM start-ups of the input, sound and movie layers; nothing else reads it.
class COMManager {
public:
    virtual ~COMManager() = default;
    int m_count = 0;
};
