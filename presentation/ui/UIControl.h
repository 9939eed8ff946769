#pragma once
// The contract of every control of a UI window, and the state all of them share. Positions are
// relative to the window, hit rectangles relative to the position; the window updates its
// controls with the pointer once per frame and then has them draw.

#include "presentation/ui/ResourceInfo.h"
#include "presentation/ui/UIRenderInfo.h"
#include "platform/d3d9/D3DX.h"

#include <cstdint>

class IUIControl {
public:
    virtual ~IUIControl() = default;

    // x, y the pointer relative to the window; click bit 0 the left button's press edge of the
    // frame, 0 once an earlier control took it. True when this control takes it.
    virtual bool Update(float x, float y, std::int32_t click) = 0;
    virtual void Render(const D3DXVECTOR3& windowPosition, const ResourceList& resources) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual D3DXVECTOR3 GetPosition() { return GetPositionRef(); }
    virtual D3DXVECTOR3& GetPositionRef() = 0;
    // Left x, top y, right x + w, bottom y + h.
    virtual void SetHitRect(float x, float y, float w, float h) = 0;
    // Edges included.
    virtual bool HitTest(float px, float py) const = 0;
    // The other's z is smaller than this one's.
    virtual bool IsBehind(IUIControl& other) { return other.GetPosition().z < GetPosition().z; }
    virtual void SetRenderInfo(CUIRenderInfo* info) = 0;
    // What the look natives change; null for a control without one.
    virtual CUIRenderInfo* GetRenderInfo() = 0;
    virtual void SetRenderTable(std::int32_t table) = 0;
    virtual std::int32_t GetRenderTable() const = 0;
    virtual void SetEnable(bool enable) = 0;
    // Visible and enabled.
    virtual bool IsActive() const = 0;
    // "void SendSignal(int)".
    virtual void OnSignal(std::int32_t value) = 0;
    virtual void SetId(std::uint32_t id) = 0;
    virtual std::uint32_t GetId() const = 0;
    // Eight values of each kind for the scripts; other indices read 0 and are not written.
    virtual std::int32_t GetValueInt(std::uint32_t index) const = 0;
    virtual void SetValueInt(std::uint32_t index, std::int32_t value) = 0;
    virtual float GetValueFloat(std::uint32_t index) const = 0;
    virtual void SetValueFloat(std::uint32_t index, float value) = 0;
};

// Every class takes these as they are (only the reaction to a signal is a class's own), so
// calls on a concrete control need no dispatch.
class BaseUIControl : public IUIControl {
public:
    static constexpr std::uint32_t kValues = 8;

    void SetVisible(bool visible) final { m_visible = visible ? 1 : 0; }
    bool IsVisible() const final { return m_visible != 0; }
    void SetPosition(float x, float y, float z) final { m_position = D3DXVECTOR3(x, y, z); }
    D3DXVECTOR3& GetPositionRef() final { return m_position; }
    void SetHitRect(float x, float y, float w, float h) final;
    bool HitTest(float px, float py) const final {
        return m_position.x + m_hit[0] <= px && px <= m_position.x + m_hit[2] &&
               m_position.y + m_hit[1] <= py && py <= m_position.y + m_hit[3];
    }
    void SetRenderInfo(CUIRenderInfo* info) final { m_pRenderInfo = info; }
    CUIRenderInfo* GetRenderInfo() final { return m_pRenderInfo; }
    void SetRenderTable(std::int32_t table) final { m_renderTable = table; }
    std::int32_t GetRenderTable() const final { return m_renderTable; }
    void SetEnable(bool enable) final { m_enabled = enable ? 1 : 0; }
    bool IsActive() const final { return m_visible != 0 && m_enabled != 0; }
    void OnSignal(std::int32_t /*value*/) override {}
    void SetId(std::uint32_t id) final { m_id = id; }
    std::uint32_t GetId() const final { return m_id; }
    std::int32_t GetValueInt(std::uint32_t index) const final;
    void SetValueInt(std::uint32_t index, std::int32_t value) final;
    float GetValueFloat(std::uint32_t index) const final;
    void SetValueFloat(std::uint32_t index, float value) final;

    // Left, top, right, bottom.
    const float* GetHitRect() const { return m_hit; }
    bool IsEnabled() const { return m_enabled != 0; }

protected:
    BaseUIControl() = default;
    BaseUIControl(const BaseUIControl&) = delete;
    BaseUIControl& operator=(const BaseUIControl&) = delete;

    D3DXVECTOR3 m_position;
    float m_hit[4] = {};
    CUIRenderInfo* m_pRenderInfo = nullptr;
    std::int32_t m_renderTable = 0;
    std::uint8_t m_enabled = 0;
    std::uint8_t m_visible = 1;
    std::uint32_t m_id = 0;
    std::int32_t m_intValues[kValues] = {};
    float m_floatValues[kValues] = {};
};
