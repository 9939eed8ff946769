/*
 * Reads an image file into scratch memory and has D3DX parse its header.
 */
#include "engine/graphics/QZImageBuffer.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"

void CQZImageBuffer::Clear() {
    m_pData = nullptr;
    m_size = 0;
}

int CQZImageBuffer::Load(const char* name) {
    // Clearing first means a failed read leaves null and 0, not a pointer from the previous image
    // into reused scratch memory.
    Clear();
    CQZFile file;
    const unsigned char* data = file.LoadTemp(name);
    if (data == nullptr) {
        return 0;
    }
    m_pData = data;
    m_size = file.GetSize();
    if (FAILED(D3DXGetImageInfoFromFileInMemory(m_pData, m_size, &m_info))) {
        Clear();
        CQZSingleton<CQZLogManager>::GetInstance()->Write("Image [%s] refused\n",
                                                          name != nullptr ? name : "");
        return 0;
    }
    return 1;
}
