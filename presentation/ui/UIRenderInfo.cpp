/*
 * Keeps the look a script sets on a control and converts it to and from a fixed binary record.
 * Write and Read must agree on field order and widths, since the record carries no tags. Read
 * checks the size once up front and then takes the fields without further checks of its own.
 */
#include "presentation/ui/UIRenderInfo.h"

#include <bit>
#include <string>

namespace {

void WriteFloat(QZLib::binary_ostream<256>& out, float value) {
    // Copies the bits, so a float comes back exactly as written.
    QZLib::WriteLE(out, std::bit_cast<std::uint32_t>(value));
}

float ReadFloat(QZLib::binary_istream& in) {
    return std::bit_cast<float>(QZLib::ReadLE<std::uint32_t>(in));
}

} // namespace

CUIRenderInfo::CUIRenderInfo() {
    D3DXMatrixIdentity(&rotation);
}

void CUIRenderInfo::SetRotation(float yaw, float pitch, float roll) {
    D3DXMatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);
}

// Leaves pattern, wait and visible alone; a caller showing another pattern sets it afterwards.
void CUIRenderInfo::ResetLook() {
    // The rotation from (0, 0, 0), made once: every direct pattern resets to it.
    static const D3DXMATRIX kNoRotation = [] {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, 0.0f, 0.0f, 0.0f);
        return m;
    }();
    SetOffset(0.0f, 0.0f, 0.0f);
    SetScale(1.0f, 1.0f, 1.0f);
    rotation = kNoRotation;
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    resourceIndex = 0;
}

void CUIRenderInfo::Write(QZLib::binary_ostream<256>& out) const {
    for (float v : {offset.x, offset.y, offset.z, scale.x, scale.y, scale.z}) {
        WriteFloat(out, v);
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            WriteFloat(out, rotation.m[row][column]);
        }
    }
    for (float v : {colour.x, colour.y, colour.z, colour.w}) {
        WriteFloat(out, v);
    }
    QZLib::WriteLE(out, resourceIndex);
    QZLib::WriteLE(out, pattern);
    QZLib::WriteLE(out, wait);
    QZLib::WriteLE(out, visible);
}

void CUIRenderInfo::Read(QZLib::binary_istream& in, std::int32_t /*version*/) {
    // The whole record is there before anything is taken.
    if (in.GetRemaining() < kRecordSize) {
        throw QZLib::read_error("render info: " + std::to_string(in.GetRemaining()) +
                                " bytes left of its " + std::to_string(kRecordSize));
    }
    // Indices 0 to 2 are the offset, 3 to 5 the scale, 6 to 21 the rotation and 22 to 25 the
    // colour.
    float f[6 + 16 + 4];
    for (float& v : f) {
        v = ReadFloat(in);
    }
    offset = D3DXVECTOR3(f[0], f[1], f[2]);
    scale = D3DXVECTOR3(f[3], f[4], f[5]);
    for (int i = 0; i < 16; ++i) {
        // Row by row as in Write: i = 5 puts f[11] into m[1][1].
        rotation.m[i / 4][i % 4] = f[6 + i];
    }
    colour = D3DXVECTOR4(f[22], f[23], f[24], f[25]);
    resourceIndex = QZLib::ReadLE<std::int32_t>(in);
    pattern = QZLib::ReadLE<std::int32_t>(in);
    wait = QZLib::ReadLE<std::int32_t>(in);
    visible = QZLib::ReadLE<std::uint8_t>(in);
}
