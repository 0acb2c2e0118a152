#pragma once

#include "vykScene/world/CellGroupData.h"

#include <cstdint>
#include <string>

// A cell group of generated records without models or reels, as large as asked: terrains over a grid,
// cells along a row, each joined to the next by a portal and listing a few terrains, and lights of the
// three kinds and markers, as many of each. For the benchmarks and the large fuzz seeds.
inline void GenerateCellGroup(vyk::CellGroupData& data, int32_t terrains, int32_t cells, int32_t lightsAndMarkers)
{
    const auto name = [](const char* kind, int32_t i) {
        return vyk::Symbol::FromText((kind + std::to_string(i)).c_str());
    };
    for (int32_t i = 0; i < terrains; ++i) {
        vyk::EditTerrain terrain;
        terrain.name = name("terrain_", i);
        terrain.modelIndex = i % 7;
        terrain.position = {float(i % 50) * 4, 0, float(i / 50) * 4};
        terrain.rotation = {0, float(i % 4), 0};
        data.terrains.Add(std::move(terrain));
    }
    for (int32_t i = 0; i < cells; ++i) {
        vyk::EditCell cell;
        cell.name = name("cell_", i);
        cell.boundsEmpty = false;
        cell.bounds = vyk::Box{{float(i) * 10, 0, 0}, {float(i + 1) * 10, 10, 10}};
        cell.attributes.SetBool(vyk::Symbol::FromText("FogEnable"), i % 2 == 0);
        cell.attributes.SetFloat(vyk::Symbol::FromText("FogFar"), 100);
        for (int32_t side : {i - 1, i + 1}) {
            if (side < 0 || side >= cells)
                continue;
            vyk::EditPortal2 portal;
            portal.name = name("door_", side);
            portal.adjacentCell = name("cell_", side);
            const float x = float(side > i ? i + 1 : i) * 10;
            for (float y : {0.0f, 6.0f}) {
                portal.polygon.Add({x, y, y == 0.0f ? 2.0f : 8.0f});
                portal.polygon.Add({x, y, y == 0.0f ? 8.0f : 2.0f});
            }
            portal.normal = {side > i ? 1.0f : -1.0f, 0, 0};
            cell.portals.Add(std::move(portal));
        }
        for (int32_t t = 0; t < 6 && terrains > 0; ++t)
            cell.terrainIndices.Add((i * 6 + t) % terrains);
        data.cells.Add(std::move(cell));
    }
    for (int32_t i = 0; i < lightsAndMarkers; ++i) {
        vyk::OutLight light;
        light.name = vyk::String::FromText(("light_" + std::to_string(i)).c_str());
        light.kind = uint8_t(i % 3);
        light.position = {float(i), 5, 0};
        light.color = {1, 1, 1, 1};
        light.level = 1;
        light.farFadeEnabled = true;
        light.farFadeEnd = 20;
        for (int32_t t = 0; t < 3 && terrains > 0; ++t)
            light.terrainIndices.Add((i + t) % terrains);
        data.lights.Add(std::move(light));
        vyk::EditMarker marker;
        marker.name = name("marker_", i);
        marker.label = vyk::Symbol::FromText("boxcreature");
        marker.position = {float(i), 0, 5};
        data.markers.Add(marker);
    }
}

// Appends count directed lights, "sun_0" on, which reach every cell of the group.
inline void AddDirectedLights(vyk::CellGroupData& data, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        vyk::OutLight light;
        light.name = vyk::String::FromText(("sun_" + std::to_string(i)).c_str());
        light.kind = vyk::OutLight::kDirected;
        light.color = {1, 1, 1, 1};
        light.level = 1;
        light.rotation = {float(i % 7), 0, 0};
        data.lights.Add(std::move(light));
    }
}
