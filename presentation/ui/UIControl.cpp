/*
 * Stores a control's hit rectangle and its script values, checking the index on each access to a
 * value.
 */
#include "presentation/ui/UIControl.h"

void BaseUIControl::SetHitRect(float x, float y, float w, float h) {
    m_hit[0] = x;
    m_hit[1] = y;
    // Kept as an edge, so HitTest just adds the position: x 10 and w 30 give 40.
    m_hit[2] = x + w;
    m_hit[3] = y + h;
}

std::int32_t BaseUIControl::GetValueInt(std::uint32_t index) const {
    // Unsigned, so a converted -1 fails this test too.
    return index < kValues ? m_intValues[index] : 0;
}

void BaseUIControl::SetValueInt(std::uint32_t index, std::int32_t value) {
    if (index < kValues) {
        m_intValues[index] = value;
    }
}

float BaseUIControl::GetValueFloat(std::uint32_t index) const {
    return index < kValues ? m_floatValues[index] : 0.0f;
}

void BaseUIControl::SetValueFloat(std::uint32_t index, float value) {
    if (index < kValues) {
        m_floatValues[index] = value;
    }
}
