/*
 * Chooses the lights and ambient colour a creature is drawn with, and tints the material layers of
 * its model. DrawCreatureWithLighting keeps the gathered lights in the creature's lighting state
 * and gathers anew only once the creature has moved far enough; each draw turns them into directed
 * lights for the device and then puts the shared default lights back. The colour functions work on
 * the model's render context and do nothing without one. The shadow search does not use the
 * gathered state but goes through the lights of the creature's cells itself.
 */
#include "vykScene/creature/CreatureLighting.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/Light.h"
#include "vykSys/debug/Options.h"
#include "vykSys/math/MathUtil.h"

#include <algorithm>

namespace vyk {

namespace {

// The evaluation mode the lights are gathered under: one test from the point.
constexpr int32_t kGatherSampleMode = 1;
// Collision categories that may hide a light from a creature.
constexpr uint32_t kLightBlockMask = 8;
// A gathered light adds this share of its colour to the ambient.
constexpr float kColorAmbientShare = 0.2f;
// No channel of the ambient the lights are built from is darker than this.
constexpr float kMinimumAmbient = 0.1f;
// A directed light counts as this far away when a shadow looks for its source.
constexpr float kDirectedLightDistance = 6000.0f;
// At a smaller horizontal distance a light passes as standing upright over the point, which also
// keeps the slope test from dividing by almost zero.
constexpr float kMinimumHorizontal = 0.001f;

// Shared by all creatures and held without references: the lights must stay alive until
// SetDefaultLights replaces them.
DeviceLight* s_defaultLights[CreatureLighting::kDeviceLights] = {};

// An unchecked downcast: it holds only while every cell a creature is placed in is a Cell.
Cell* AsCell(PlacementCell* cell)
{
    return static_cast<Cell*>(cell);
}

// Holds the lights' evaluation mode at one value for its life.
class SampleModeScope {
public:
    explicit SampleModeScope(int32_t mode) : m_saved(LightSampling::Current().lightSampleMode)
    {
        LightSampling::Current().lightSampleMode = mode;
    }
    // Restores the saved mode on every way out of the scope. Copying is deleted because a copy
    // would restore the mode a second time.
    ~SampleModeScope() { LightSampling::Current().lightSampleMode = m_saved; }
    SampleModeScope(const SampleModeScope&) = delete;
    SampleModeScope& operator=(const SampleModeScope&) = delete;

private:
    int32_t m_saved;
};

RefCountPtr<DirectedLight> NewDirectedLight(const Vec4& color, const Vec4& ambient, const Vec3& direction)
{
    RefCountPtr<DirectedLight> light(new DirectedLight);
    light->SetColor(color);
    light->SetAmbient(ambient);
    light->SetLevel(1.0f);
    light->SetDirection(direction);
    return light;
}

// The directed lights of one draw from the gathered set; the two fallback lights when none was gathered.
int32_t BuildCreatureLights(RefCountPtr<DirectedLight>* out, const CreatureLighting& state, const Vec3& point)
{
    const Vec4& ambient = state.ambient;
    if (state.lightCount == 0) {
        // Each light gets half, so the ambient of both adds up to the whole: 0.6 gives 0.3 and
        // 0.3. The two shine down from opposite sides.
        const Vec4 half{0.5f * ambient.x, 0.5f * ambient.y, 0.5f * ambient.z, 0.5f * ambient.w};
        out[0] = NewDirectedLight(half, half, {1.0f, -1.0f, -0.5f});
        out[1] = NewDirectedLight(half, half, {-1.0f, 1.0f, -0.5f});
        return 2;
    }
    const float count = float(state.lightCount);
    // The ambient is split among the lights so that their sum does not grow with their number. An
    // ambient of 0.05 is raised to 0.1, and two lights get 0.05 each.
    const Vec3 share{std::max(ambient.x, kMinimumAmbient) / count, std::max(ambient.y, kMinimumAmbient) / count,
                     std::max(ambient.z, kMinimumAmbient) / count};
    for (int32_t k = 0; k < state.lightCount; ++k) {
        const Light& light = *state.lights[k];
        const float intensity = state.intensities[k];
        const Vec4& base = light.GetColor();
        const Vec4 color{base.x * intensity, base.y * intensity, base.z * intensity, base.w};
        // Colour 0.5 at intensity 0.8 gives 0.4; with a share of 0.05 the light's ambient is 0.4 *
        // 0.2 + 0.05 = 0.13.
        const Vec4 lightAmbient{color.x * kColorAmbientShare + share.x, color.y * kColorAmbientShare + share.y,
                                color.z * kColorAmbientShare + share.z, ambient.w};
        Vec3 direction;
        // Worked out anew for every draw, so the direction follows a creature that moves between
        // two gathers, while the intensities stay those of the last gather.
        light.DirectionToPoint(&direction, point);
        out[k] = NewDirectedLight(color, lightAmbient, direction);
    }
    return state.lightCount;
}

// The material layers a creature's model may tint.
constexpr int32_t kMaterialLayers = 4;
// Key 0 selects every material.
constexpr int32_t kAllMaterials = 0;
const Vec4 kNeutralColor{0.0f, 0.0f, 0.0f, 1.0f};

RenderContext* ContextOf(Creature* creature)
{
    return creature ? creature->GetModelInstance().GetRenderContext() : nullptr;
}

// The colours come in the order 2, 1, 8, as in the public functions; all are Vec4, so the compiler
// does not notice a swap.
void WriteLayerColors(RenderContext* context, const Vec4& color2, const Vec4& color1, const Vec4& color8)
{
    for (int32_t layer = 0; layer < kMaterialLayers; ++layer) {
        context->SetMaterialLayerColor(1, color1, kAllMaterials, layer);
        context->SetMaterialLayerColor(2, color2, kAllMaterials, layer);
        context->SetMaterialLayerColor(8, color8, kAllMaterials, layer);
    }
    // The device model is made again from the instance's data.
    context->SetRenderData(nullptr);
}

// Whether the layer's colours and controls can be copied: a model made with fewer layers has no shared
// records for the others, and those layers are left alone. A context without data is asked anyway.
bool HasSharedLayer(RenderContext* context, int32_t layer)
{
    const RefCountPtr<RenderModelData> data = context->GetRenderData();
    if (!data)
        return true;
    // Data with a parent belongs to the instance and the parent has the shared records; data
    // without a parent is itself the shared one.
    const RenderModelData* shared = data->GetParent() ? data->GetParent() : data.Get();
    return shared->GetElementAs<RME_matlyr_colors>(RenderModelElementIndex::mlyrcolr0 + layer) &&
           shared->GetElementAs<RME_matlyr_controls>(RenderModelElementIndex::mlyrctrl0 + layer);
}

void OwnNeutralColors(RenderContext* context)
{
    for (int32_t layer = 0; layer < kMaterialLayers; ++layer) {
        if (!HasSharedLayer(context, layer))
            continue;
        // Overridden before the reset, so that the neutral colours go to the instance's own layer
        // and not to records shared with other models.
        context->OverrideMaterialLayer(kAllMaterials, layer);
        context->ResetMaterialLayerColors(kAllMaterials, layer);
    }
}

} // namespace

void SetCreatureModelColors(Creature* creature, const Vec4& color2, const Vec4& color1, const Vec4& color8)
{
    RenderContext* context = ContextOf(creature);
    if (!context)
        return;
    // One w below 1 is enough for blended drawing; all three must be at least 1 for opaque
    // drawing.
    if (color1.w < 1.0f || color2.w < 1.0f || color8.w < 1.0f)
        context->UseBlendedDrawing();
    else
        context->UseOpaqueDrawing();
    WriteLayerColors(context, color2, color1, color8);
}

// Unlike SetCreatureModelColors, this first gives the model its own layers in neutral colours, so
// nothing of an earlier tint remains in them.
void ReplaceCreatureModelColors(Creature* creature, const Vec4& color2, const Vec4& color1, const Vec4& color8)
{
    RenderContext* context = ContextOf(creature);
    if (!context)
        return;
    OwnNeutralColors(context);
    SetCreatureModelColors(creature, color2, color1, color8);
}

void FadeCreatureModelColors(Creature* creature, const Vec4& color2, const Vec4& color1, const Vec4& color8)
{
    RenderContext* context = ContextOf(creature);
    if (!context)
        return;
    const RefCountPtr<RenderModelData> data = context->GetRenderData();
    // Layer 0 stands for all layers here, since OwnNeutralColors handles them together. Once the
    // model has its own colours, further steps of a fade only write new values and skip the reset.
    const bool owned =
        data && data->GetParent() && data->GetElementAs<RME_matlyr_colors>(RenderModelElementIndex::mlyrcolr0);
    if (owned)
        SetCreatureModelColors(creature, color2, color1, color8);
    else
        ReplaceCreatureModelColors(creature, color2, color1, color8);
}

void ResetCreatureModelColors(Creature* creature)
{
    RenderContext* context = ContextOf(creature);
    if (!context)
        return;
    OwnNeutralColors(context);
    // Written directly, because SetCreatureModelColors would take the w of 0 in color2 as a call
    // for blended drawing. The drawing mode stays as it was.
    WriteLayerColors(context, {0.0f, 0.0f, 0.0f, 0.0f}, kNeutralColor, kNeutralColor);
}

void SetCreatureModelAlpha(Creature* creature, float alpha)
{
    float a = alpha;
    ClampFloat(&a, 0.0f, 1.0f);
    // Alpha 0.5 gives color2 a w of 0.5, which selects blended drawing, and dims color8 to 0.5
    // with its w left at 1. Alpha 1.5 is clamped to 1 and draws opaque.
    SetCreatureModelColors(creature, {1.0f, 1.0f, 1.0f, a}, kNeutralColor, {a, a, a, 1.0f});
}

CreatureLighting::CreatureLighting()
    : lights(AllocKind::CreatureLighting), intensities(AllocKind::CreatureLighting)
{
}

void CreatureLighting::Reset()
{
    lights.Clear();
    intensities.Clear();
    lightCount = 0;
    // Farther from any real position than the regather distance, so the next draw is sure to
    // gather.
    lastGatherPosition = {FLT_MAX, FLT_MAX, FLT_MAX};
}

void CreatureLighting::SetDefaultLights(DeviceLight* const* defaults, int32_t count)
{
    // Every slot is written: a count of 2 fills the first two and clears the rest, and null
    // defaults clear them all.
    for (int32_t i = 0; i < kDeviceLights; ++i)
        s_defaultLights[i] = defaults && i < count ? defaults[i] : nullptr;
}

Vec4 GatherCellAmbient(const CellList& cells)
{
    if (cells.IsEmpty()) {
        // Without cells the ambient is a glaring magenta, unless the option is set, which gives a
        // plain light grey.
        if (Args::GetInt("NoOutOfCellWarningLighting", 0) != 0)
            return {0.75f, 0.75f, 0.75f, 1.0f};
        return {1.0f, 0.0f, 1.0f, 1.0f};
    }
    Vec4 sum;
    for (PlacementCell* cell : cells) {
        float colour[4];
        cell->GetAmbient(colour);
        sum.x += colour[0];
        sum.y += colour[1];
        sum.z += colour[2];
    }
    const float n = float(cells.Count());
    // The mean over the cells: 0.2 and 0.6 give 0.4. The cells' fourth value is not used; w is 0
    // here but 1 without cells, and reaches the built lights unchanged.
    return {sum.x / n, sum.y / n, sum.z / n, 0.0f};
}

// Keeps the strongest lights at the point, strongest first. Both arrays get n entries, but only
// the first *count are filled; the others stay null with intensity 0. A maxLights below 1 sets no
// limit beyond kDeviceLights.
void GatherCreatureLights(Array<RefCountPtr<Light>>* lights, Array<float>* intensities, int32_t* count,
                          const CellList& cells, const Vec3& point, int32_t maxLights)
{
    const SampleModeScope mode(kGatherSampleMode);
    int32_t total = 0;
    for (PlacementCell* cell : cells)
        total += AsCell(cell)->GetLightSet().GetLights().Count();
    int32_t n = std::min(total, int32_t(CreatureLighting::kDeviceLights));
    if (maxLights >= 1)
        n = std::min(n, maxLights);

    *count = 0;
    lights->Clear();
    intensities->Clear();
    for (int32_t i = 0; i < n; ++i) {
        lights->Add(RefCountPtr<Light>());
        intensities->Add(0.0f);
    }
    const bool severalCells = cells.Count() > 1;
    for (PlacementCell* cell : cells) {
        for (const RefCountPtr<Light>& entry : AsCell(cell)->GetLightSet().GetLights()) {
            Light* light = entry.Get();
            // A light can belong to several cells and must be chosen once. One that was pushed out
            // earlier is tested again but cannot return at the same intensity, since the weakest
            // kept value never falls.
            if (severalCells && std::any_of(lights->begin(), lights->begin() + *count,
                                            [&](const RefCountPtr<Light>& chosen) { return chosen.Get() == light; }))
                continue;
            if (!light->AffectsPoint(point))
                continue;
            const float intensity = light->IntensityAtPoint(point, kLightBlockMask);
            if (!(intensity > 0.0f))
                continue;
            // Free places have intensity 0, so while there is room any positive light passes; once
            // full, it must beat the weakest.
            if (*count > 0 && !(intensity > (*intensities)[n - 1]))
                continue;
            // With 0.9, 0.4, 0.2 kept and n at 3, a light of 0.5 takes the second place, 0.4 moves
            // to the third and 0.2 drops out. Of two equal lights the earlier stays ahead.
            for (int32_t k = 0; k < n; ++k) {
                if (!(intensity > (*intensities)[k]))
                    continue;
                *count = std::min(*count + 1, n);
                for (int32_t j = n - 1; j > k; --j) {
                    (*lights)[j] = (*lights)[j - 1];
                    (*intensities)[j] = (*intensities)[j - 1];
                }
                (*lights)[k] = RefCountPtr<Light>(light);
                (*intensities)[k] = intensity;
                break;
            }
        }
    }
}

// The creature must have a lighting state, which is used without a check. The result is that of
// Render.
bool DrawCreatureWithLighting(Creature* creature, RenderDevice* device, int32_t maxLights)
{
    CreatureLighting* state = creature->Lighting();
    const Vec3& position = creature->Position();
    const Vec3 point{position.x, position.y, position.z + CreatureLighting::kSampleHeight};
    const CellList& cells = creature->GetDrawable().Cells();
    if ((position - state->lastGatherPosition).Length() > CreatureLighting::kRegatherDistance) {
        state->lastGatherPosition = position;
        state->ambient = GatherCellAmbient(cells);
        GatherCreatureLights(&state->lights, &state->intensities, &state->lightCount, cells, point, maxLights);
        // Scaled once per gather, on fresh values, so the factors do not pile up from draw to
        // draw. A change of ambientScale, lightScale or maxLights therefore shows only after the
        // next gather.
        state->ambient.x *= state->ambientScale;
        state->ambient.y *= state->ambientScale;
        state->ambient.z *= state->ambientScale;
        for (float& intensity : state->intensities)
            intensity *= state->lightScale;
    }
    // These references keep the new lights alive through the render, until ClearLights takes them
    // off the device.
    RefCountPtr<DirectedLight> built[CreatureLighting::kDeviceLights];
    const int32_t builtCount = BuildCreatureLights(built, *state, point);
    if (!device)
        return creature->Render(device);
    device->ClearLights();
    for (int32_t i = 0; i < builtCount; ++i)
        device->AddLight(built[i].Get());
    const bool drawn = creature->Render(device);
    device->ClearLights();
    // Puts back the shared lights for whatever is drawn next.
    for (DeviceLight* light : s_defaultLights) {
        if (light)
            device->AddLight(light);
    }
    return drawn;
}

// Finds the nearest light that stands steeply enough above the point. Without one it returns false
// and leaves out untouched.
bool FindShadowLightPosition(Creature* creature, Vec3* out, const Vec3& point, float slope)
{
    bool found = false;
    float nearestSq = 0.0f;
    for (PlacementCell* cell : creature->GetDrawable().Cells()) {
        for (const RefCountPtr<Light>& entry : AsCell(cell)->GetLightSet().GetLights()) {
            const Light* light = entry.Get();
            Vec3 position;
            if (light->GetType() == DeviceLight::kDirected) {
                Vec3 direction;
                light->GetDirection(&direction);
                position = point - direction * kDirectedLightDistance;
            } else {
                // Every type other than kDirected is cast to PointLight unchecked, so a new light
                // type must derive from it or get its own branch.
                position = static_cast<const PointLight*>(light)->GetPosition();
            }
            const float dz = point.z - position.z;
            const float h = (point - position).LengthXY();
            // The height over the point divided by the horizontal distance must exceed slope. With
            // slope 1, a light 4 up and 2 aside passes with 2, and one 1 up and 2 aside fails with
            // 0.5. A light at the point's own height is skipped.
            if (dz == 0.0f || !(h < kMinimumHorizontal || -dz / h > slope))
                continue;
            const float distanceSq = (point - position).LengthSquared();
            if (!found || distanceSq < nearestSq) {
                found = true;
                nearestSq = distanceSq;
                *out = position;
            }
        }
    }
    return found;
}

} // namespace vyk
