#pragma once
// A reference to one value of the system, held by the UI's button groups, which show and
// change it. Kinds (the UI's own numbering, not the scenario's operand kinds):
//   0 the index itself (read only), 1 config value [index], 2 game parameter [index],
//   3 game flag [index] (1 or 0), 4 the screen mode (1 full screen, 0 windowed);
//   5 and any other kind read 0 and write nothing.

#include <cstdint>

class ValueReferrer {
public:
    ValueReferrer() = default;
    ValueReferrer(std::uint32_t kind, std::int32_t index) : m_kind(kind), m_index(index) {}
    virtual ~ValueReferrer() = default;

    virtual void Set(std::uint32_t kind, std::int32_t index) {
        m_kind = kind;
        m_index = index;
    }

    std::uint32_t GetKind() const { return m_kind; }
    std::int32_t GetIndex() const { return m_index; }
    std::int32_t GetValue() const { return GetValue(m_kind, m_index); }
    void SetValue(std::int32_t value) const { SetValue(m_kind, m_index, value); }

    // A negative index names no parameter or flag. Writing the screen mode asks for full
    // screen only with 1.
    static std::int32_t GetValue(std::uint32_t kind, std::int32_t index);
    static void SetValue(std::uint32_t kind, std::int32_t index, std::int32_t value);

private:
    std::uint32_t m_kind = 5;
    std::int32_t m_index = 0;
};
