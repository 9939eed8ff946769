/*
 * Writes m_colour into vertex register 4 just before submitting, and draws nothing while rendering
 * is off or the object or its parameters are missing.
 */
#include "presentation/renderer/AtmosphericPolygonRenderer.h"

void CAtmosphericPolygonRenderer::CreateRenderObject() {
    CreateObject({1, 2, 2, 0, false});
}

void CAtmosphericPolygonRenderer::Draw() {
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = Params();
    if (m_rendering == 0 || object == nullptr || params == nullptr) {
        return;
    }
    params->registers[4] = m_colour;
    Submit(*object, false);
}
