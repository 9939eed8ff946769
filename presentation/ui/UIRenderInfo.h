#pragma once
// What a control (or a choice option) shows: an offset from its position, a scale, a rotation,
// a colour, which image and part, the frames its script still waits, and whether it shows at
// all. The UI natives change it; the control draws from it.
//
// Record (117 bytes, little-endian): offset, scale (3 floats each), the rotation matrix row by
// row (16 floats), colour r, g, b, a, i32 resource index, i32 pattern, i32 wait, u8 visible.

#include "engine/file/BinaryStream.h"
#include "platform/d3d9/D3DX.h"

#include <cstdint>

class CUIRenderInfo {
public:
    static constexpr std::uint32_t kRecordSize = 117;

    CUIRenderInfo();
    virtual ~CUIRenderInfo() = default;

    virtual void SetOffset(float x, float y, float z) { offset = D3DXVECTOR3(x, y, z); }
    virtual void SetScale(float x, float y, float z) { scale = D3DXVECTOR3(x, y, z); }
    // Radians; roll about z, then pitch about x, then yaw about y.
    virtual void SetRotation(float yaw, float pitch, float roll);
    virtual void SetColor(float r, float g, float b, float a) { colour = D3DXVECTOR4(r, g, b, a); }
    virtual void SetPatNo(std::int32_t number) { pattern = number; }
    virtual void Write(QZLib::binary_ostream<256>& out) const;
    // All or nothing: a record that ends early throws read_error and changes nothing.
    virtual void Read(QZLib::binary_istream& in, std::int32_t version);

    // Offset, scale, rotation, colour and resource index as at construction.
    void ResetLook();

    D3DXVECTOR3 offset;
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
    D3DXMATRIX rotation;
    D3DXVECTOR4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t resourceIndex = 0;
    // -1 draws nothing.
    std::int32_t pattern = -1;
    std::int32_t wait = 0;
    std::uint8_t visible = 1;
};
