#include "engine/file/QZFileArchiveSystem.h"

CQZFileArchiveSystem g_FileArchiveSystem;

bool CQZFileArchiveSystem::Exists(const std::string& name) const {
    return m_entries.find(name) != m_entries.end();
}

unsigned char* CQZFileArchiveSystem::ReadEntry(const std::string&) {
    return nullptr;
}

unsigned char* CQZFileArchiveSystem::ReadEntryText(const std::string&) {
    return nullptr;
}

unsigned char* CQZFileArchiveSystem::ReadEntryTemp(const std::string&) {
    return nullptr;
}

void CQZFileArchiveSystem::ClearEntries() {
    m_entries.clear();
}
