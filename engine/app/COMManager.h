#pragma once

// Counts the COM start-ups of the input, sound and movie layers; nothing else reads it.
class COMManager {
public:
    virtual ~COMManager() = default;
    int m_count = 0;
};

// One layer's COM start-up: CoInitialize, counted in the COMManager when it succeeds. End
// undoes a counted start once; a start-up that failed half-way ends the same way.
class CCOMUse {
public:
    void Start();
    void End();

private:
    bool m_started = false;
};
