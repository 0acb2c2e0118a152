/*
 * Translates between what each particle attribute holds and the list of named parameters through
 * which it is described and set. DescribeParams lays out one entry per parameter with its key,
 * default and current value; SetParams takes the values back by position, so the two methods of an
 * attribute must keep the same order. Angles, line colours and most chances are held in another
 * unit than the written one and are converted on both paths. SetParams stores resources as names,
 * and Prepare then turns those names into held references. The last function creates the
 * prototypes in the order of the attribute indexes.
 */
#include "game/particles/ParticleAttrs.h"

#include "vykRender/model/ModelManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/text/Symbol.h"

using vyk::Array;
using vyk::PAttrParam;
using vyk::PAttrValue;
using namespace AttrParams;

namespace {

// 1/255 and 1/100 as single-precision constants.
constexpr float kOneOver255 = 0.003921569f;
// Turns a written percentage into the held fraction, so 25 becomes 0.25.
constexpr float kOneOver100 = 0.01f;

// The way in for angles: a written 90 is held as about 1.5708. Degrees is the way back.
float Radians(float degrees)
{
    return degrees * AttrUnits::kPi * AttrUnits::kOneOver180;
}

// Through 1/π in extended precision, so that a held angle reads back as written to the last bit.
float Degrees(float radians)
{
    // The product is formed in long double and rounded to float once, at the end. The factor is
    // the reciprocal of π as rounded to single precision (3.1415927), so it differs from 1/π from
    // about the eighth digit; putting a closer value here would change the angles that are read
    // back.
    return static_cast<float>(static_cast<long double>(radians) * 0.31830987732601137L * 180.0L);
}

// Keeps the order of the two ends as held and neither sorts nor limits them: a range of 5 to 2 is
// described as 5, 2.
PAttrValue Pair(const float range[2])
{
    return PAttrValue::Floats(range[0], range[1]);
}

// For ranges held in radians: 0 to π/2 is described as 0, 90. It must be paired with SetDegreePair
// in SetParams, or the value would change unit with each round trip.
PAttrValue DegreePair(const float range[2])
{
    return PAttrValue::Floats(Degrees(range[0]), Degrees(range[1]));
}

// Passes the four numbers on unscaled, so it suits colours held in the unit they are written in.
// The line colour needs a factor and does without it.
PAttrValue Four(const float values[4])
{
    return PAttrValue::Floats(values[0], values[1], values[2], values[3]);
}

// Reads the entry's current value, not its default, and takes the first two floats without looking
// at the entry's type. The position passed by the caller must therefore be one that DescribeParams
// set up as a pair.
void SetPair(float range[2], const PAttrParam& param)
{
    range[0] = param.value.floats[0];
    range[1] = param.value.floats[1];
}

// Converts each end by itself, so a written -90, 90 is held as about -1.5708, 1.5708.
void SetDegreePair(float range[2], const PAttrParam& param)
{
    range[0] = Radians(param.value.floats[0]);
    range[1] = Radians(param.value.floats[1]);
}

void SetFour(float values[4], const PAttrParam& param)
{
    // The count is fixed by the type: values must have room for four floats, as the array size in
    // a parameter list is not checked by the language.
    for (int32_t k = 0; k < 4; ++k)
        values[k] = param.value.floats[k];
}

// A string parameter: its default text is empty.
void SetText(PAttrParam& param, const char* name, const char* description, const vyk::String& text)
{
    // Set gets an empty value because the text travels in the entry's own two text fields. They
    // are assigned after Set, so the result does not depend on what Set does to them.
    param.Set(kText, name, description, PAttrValue{});
    param.defaultText = vyk::String();
    param.valueText = text;
}

// The held reference becomes what lookup answers for the name, or none for an empty name.
template <class T, class Lookup>
void Resolve(const vyk::String& name, vyk::RefCountPtr<T>& held, Lookup lookup)
{
    // The assignment happens in every case, so a reference from an earlier name is let go when the
    // name is now empty or the lookup finds nothing. An attribute never goes on using a resource
    // that its name no longer stands for.
    held = name.IsEmpty() ? vyk::RefCountPtr<T>() : lookup(vyk::Symbol::FromString(name));
}

// Shared by the sprite's two textures and the textures changed on a trigger. Without a pixmap
// manager it answers an empty reference, so Prepare can still run and leaves the attribute without
// a texture.
vyk::RefCountPtr<vyk::Pixmap> PixmapNamed(const vyk::Symbol& name)
{
    vyk::PixmapManager* pixmaps = vyk::GetPixmapManager();
    return pixmaps ? pixmaps->GetPixmap(name) : vyk::RefCountPtr<vyk::Pixmap>();
}

} // namespace

void PAttrLifetime::DescribeParams(Array<PAttrParam>& out) const
{
    // The list is sized before its entries are filled, since each is then reached by index. The
    // size has to grow with every parameter added below it.
    PAttrParam::Resize(out, 1);
    out[0].Set(kPair, "TLifetime", "Lifetime in seconds", PAttrValue::Floats(1.0f, 1.0f), Pair(lifetime));
}

void PAttrLifetime::SetParams(const Array<PAttrParam>& in)
{
    // Relies on a list laid out as DescribeParams does it; the entry is used without a check that
    // it exists. The same holds for the other SetParams methods.
    SetPair(lifetime, in[0]);
}

void PAttrCollideDeath::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kInt, "TMaxCollisions", "Maximum collisions", PAttrValue::Int(1), PAttrValue::Int(maxCollisions));
}

void PAttrCollideDeath::SetParams(const Array<PAttrParam>& in)
{
    maxCollisions = in[0].value.integer;
}

void PAttrAngle::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    // The angle is shown in degrees and held in radians, though the description names no unit: a
    // written 45 is held as about 0.785.
    out[0].Set(kPair, "TAngle", "Spawn dispersment angle", PAttrValue::Floats(0.0f, 0.0f), DegreePair(angle));
}

void PAttrAngle::SetParams(const Array<PAttrParam>& in)
{
    SetDegreePair(angle, in[0]);
}

void PAttrInitVelocity::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    // The speed stays in units per second on both paths; the flag that follows says what it is
    // relative to and does not alter the numbers.
    out[0].Set(kPair, "TInitVel", "Initial velocity (units/sec)", PAttrValue::Floats(0.0f, 0.0f), Pair(speed));
    out[1].Set(kBool, "TInitVelRel", "Velocity relative to spawn", PAttrValue::Flag(false),
               PAttrValue::Flag(relative));
}

void PAttrInitVelocity::SetParams(const Array<PAttrParam>& in)
{
    SetPair(speed, in[0]);
    relative = in[1].value.flag;
}

void PAttrGravity::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    // The scale range and the acceleration are kept as two separate values; no product of them is
    // formed here, so both read back as they were written.
    out[0].Set(kPair, "TGravityScale", "Gravity scaling factor", PAttrValue::Floats(1.0f, 1.0f), Pair(scale));
    out[1].Set(kVector, "TGravity", "Gravity acceleration", PAttrValue::Floats(0.0f), Vector(acceleration));
}

void PAttrGravity::SetParams(const Array<PAttrParam>& in)
{
    SetPair(scale, in[0]);
    acceleration = VectorOf(in[1]);
}

void PAttrResistance::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kPair, "TResistance", "Air resistance", PAttrValue::Floats(0.0f, 0.0f), Pair(resistance));
}

void PAttrResistance::SetParams(const Array<PAttrParam>& in)
{
    SetPair(resistance, in[0]);
}

void PAttrJitter::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    // The default is not zero: a definition that enables the attribute without this key gets a
    // movement of 20.
    out[0].Set(kFloat, "TJitter", "Random movement per second", PAttrValue::Floats(20.0f), PAttrValue::Floats(jitter));
}

void PAttrJitter::SetParams(const Array<PAttrParam>& in)
{
    jitter = in[0].value.floats[0];
}

void PAttrCollideEnergy::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    out[0].Set(kPair, "TCollideEnergy", "Collision energy factor", PAttrValue::Floats(1.0f, 1.0f), Pair(energy));
}

void PAttrCollideEnergy::SetParams(const Array<PAttrParam>& in)
{
    SetPair(energy, in[0]);
}

void PAttrAttractor::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    // The index comes first and the force second, and both are stored as written; the index is not
    // checked against a number of attractors here.
    out[0].Set(kInt, "TAttractorIndex", "Attractor index", PAttrValue::Int(1), PAttrValue::Int(attractorIndex));
    out[1].Set(kPair, "TAttractorForce", "Attraction acceleration", PAttrValue::Floats(0.0f, 0.0f), Pair(force));
}

void PAttrAttractor::SetParams(const Array<PAttrParam>& in)
{
    attractorIndex = in[0].value.integer;
    SetPair(force, in[1]);
}

// The colour is held from 0 to 1 but written from 0 to 255, alpha included: a held 0.5 is
// described as 127.5. The other colours in these attributes are written as they are held.
void PAttrLineDraw::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    // The default is in the written unit, so a definition without the key gets almost black.
    out[0].Set(kFloat4, "TLineColor", "Color", PAttrValue::Floats(1.0f, 1.0f, 1.0f, 0.0f),
               PAttrValue::Floats(colour[0] * 255.0f, colour[1] * 255.0f, colour[2] * 255.0f, colour[3] * 255.0f));
}

void PAttrLineDraw::SetParams(const Array<PAttrParam>& in)
{
    // Scales all four components, so a written 255, 0, 0, 128 is held as about 1, 0, 0, 0.502.
    for (int32_t k = 0; k < 4; ++k)
        colour[k] = in[0].value.floats[k] * kOneOver255;
}

void PAttrModelSpin::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 4);
    // The time is a plain pair, and only the two spins below are converted. A time of 0 is stored
    // as 0, so the meaning given in the description has to be applied where the value is used.
    out[0].Set(kPair, "TSpinTime", "Spin time (0 = use lifetime)", PAttrValue::Floats(0.0f, 0.0f), Pair(spinTime));
    out[1].Set(kPair, "TSpinStart", "Initial spin (degrees/sec)", PAttrValue::Floats(0.0f, 0.0f),
               DegreePair(startSpin));
    out[2].Set(kPair, "TSpinEnd", "Final spin (degrees/sec)", PAttrValue::Floats(0.0f, 0.0f), DegreePair(endSpin));
    out[3].Set(kInt, "TSpinAxis", "Spin on axis (0 = random, 1 = X, 2 = Y, 3 = Z)", PAttrValue::Int(3),
               PAttrValue::Int(spinAxis));
}

void PAttrModelSpin::SetParams(const Array<PAttrParam>& in)
{
    SetPair(spinTime, in[0]);
    // Written in degrees per second, held in radians per second: 360 becomes about 6.283.
    SetDegreePair(startSpin, in[1]);
    SetDegreePair(endSpin, in[2]);
    spinAxis = in[3].value.integer;
}

void PAttrModelScale::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 4);
    out[0].Set(kPair, "TScaleTime", "Scale time (0 = use lifetime)", PAttrValue::Floats(0.0f, 0.0f), Pair(scaleTime));
    out[1].Set(kVector, "TScaleEndRatio", "Final scaling ratio", PAttrValue::Floats(1.0f, 1.0f, 1.0f),
               Vector(endRatio));
    // The final factor stands before the initial one, the reverse of the spin attribute's order.
    // Swapping these entries without swapping the reads in SetParams would make particles scale
    // backwards.
    out[2].Set(kPair, "TScaleEnd", "Final scaling factor", PAttrValue::Floats(1.0f, 1.0f), Pair(endScale));
    out[3].Set(kPair, "TScaleStart", "Initial scaling factor", PAttrValue::Floats(1.0f, 1.0f), Pair(startScale));
}

void PAttrModelScale::SetParams(const Array<PAttrParam>& in)
{
    SetPair(scaleTime, in[0]);
    endRatio = VectorOf(in[1]);
    // Position 2 is the end and position 3 the start, as DescribeParams lists them.
    SetPair(endScale, in[2]);
    SetPair(startScale, in[3]);
}

// Entries 0 to 2 hold times and material, 3 to 10 the eight colours and 11 to 13 the flags.
// SetParams reads the colours in a loop over that block, so a new entry is simplest to add after
// the last one; anywhere earlier shifts the fixed positions there.
void PAttrModelChangeColor::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 14);
    // The defaults are named because several entries share them. Start colours default to an alpha
    // of 1 and target colours to an alpha of 0, so a target left out of a definition is
    // transparent black and not the start colour.
    const PAttrValue opaqueWhite = PAttrValue::Floats(1.0f, 1.0f, 1.0f, 1.0f);
    const PAttrValue opaqueBlack = PAttrValue::Floats(0.0f, 0.0f, 0.0f, 1.0f);
    const PAttrValue clear = PAttrValue::Floats(0.0f, 0.0f, 0.0f, 0.0f);
    out[0].Set(kPair, "TColorChangeTime", "Time to change color", PAttrValue::Floats(1.0f, 1.0f), Pair(changeTime));
    out[1].Set(kPair, "TColorChangeWait", "Wait Time to start color change", PAttrValue::Floats(1.0f, 1.0f),
               Pair(wait));
    out[2].Set(kInt, "TColorChangeMaterial", "Material to change color for", PAttrValue::Int(0),
               PAttrValue::Int(material));
    // Colour components go through unscaled, so full intensity is written as 1 and not as 255.
    out[3].Set(kFloat4, "TStartDiffuseColor", "Start diffuse color", opaqueWhite, Four(startDiffuse));
    out[4].Set(kFloat4, "TStartAmbientColor", "Start ambient color", opaqueBlack, Four(startAmbient));
    out[5].Set(kFloat4, "TStartSpecularColor", "Start specular color", opaqueBlack, Four(startSpecular));
    out[6].Set(kFloat4, "TStartEmissiveColor", "Start emissive color", opaqueBlack, Four(startEmissive));
    out[7].Set(kFloat4, "TTargetDiffuseColor", "Target diffuse color", clear, Four(targetDiffuse));
    out[8].Set(kFloat4, "TTargetAmbientColor", "Target ambient color", clear, Four(targetAmbient));
    out[9].Set(kFloat4, "TTargetSpecularColor", "Target specular color", clear, Four(targetSpecular));
    out[10].Set(kFloat4, "TTargetEmissiveColor", "Target emissive color", clear, Four(targetEmissive));
    // By the descriptions, the loop flag matters only when this one is false. Both are stored
    // independently, so a loop setting survives while the change is set to play once.
    out[11].Set(kBool, "TCCPlayOnce", "Change Once if true / loop or pp if false", PAttrValue::Flag(true),
                PAttrValue::Flag(playOnce));
    out[12].Set(kBool, "TCCLoop", "Loop(true) or PingPong(false)", PAttrValue::Flag(true), PAttrValue::Flag(loop));
    out[13].Set(kBool, "TCCUseLifetime", "Use Lifetime for time to change", PAttrValue::Flag(true),
                PAttrValue::Flag(useLifetime));
}

void PAttrModelChangeColor::SetParams(const Array<PAttrParam>& in)
{
    SetPair(changeTime, in[0]);
    SetPair(wait, in[1]);
    material = in[2].value.integer;
    // The order of these pointers must match entries 3 to 10: first the four start colours, then
    // the four targets, each as diffuse, ambient, specular, emissive.
    float* colours[] = {startDiffuse, startAmbient, startSpecular, startEmissive,
                        targetDiffuse, targetAmbient, targetSpecular, targetEmissive};
    // With k = 0 this reads entry 3 into startDiffuse, with k = 4 entry 7 into targetDiffuse, and
    // with k = 7 entry 10 into targetEmissive, just before the flags at 11.
    for (int32_t k = 0; k < 8; ++k)
        SetFour(colours[k], in[3 + k]);
    playOnce = in[11].value.flag;
    loop = in[12].value.flag;
    useLifetime = in[13].value.flag;
}

void PAttrModelTextureAnimation::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 4);
    out[0].Set(kPair, "TTextureAnimSpeed", "Speed in frames per second", PAttrValue::Floats(30.0f, 30.0f),
               Pair(speed));
    out[1].Set(kInt, "TTextureAnimMaterial", "Material to animate", PAttrValue::Int(0), PAttrValue::Int(material));
    // Defaults to false, whereas the colour change's matching flag defaults to true. With no keys
    // given, the descriptions make a texture animation loop and a colour change happen once.
    out[2].Set(kBool, "TTAPlayOnce", "Change Once if true/ loop or pp if false", PAttrValue::Flag(false),
               PAttrValue::Flag(playOnce));
    out[3].Set(kBool, "TTALoop", "Loop(true) or PingPong(false)", PAttrValue::Flag(true), PAttrValue::Flag(loop));
}

void PAttrModelTextureAnimation::SetParams(const Array<PAttrParam>& in)
{
    SetPair(speed, in[0]);
    material = in[1].value.integer;
    playOnce = in[2].value.flag;
    loop = in[3].value.flag;
}

// Looks up the name stored by SetParams. Setting a new name does not touch the held model, so
// Prepare has to run again before the change shows.
void PAttrModelDraw::Prepare()
{
    // The lookup runs only for a name that is not empty. With no model manager it yields an empty
    // reference, which also replaces a model held before.
    Resolve(modelName, model, [](const vyk::Symbol& name) {
        vyk::ModelManager* models = vyk::ModelManager::Instance();
        return models ? models->GetModel(name) : vyk::RefCountPtr<vyk::Model>();
    });
}

void PAttrModelDraw::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 5);
    // Only the name is described; the resolved model is not part of the parameters and cannot be
    // set through them.
    SetText(out[0], "TModel", "Particle model", modelName);
    out[1].Set(kBool, "TUseEffectRot", "Use effect rotation?", PAttrValue::Flag(false),
               PAttrValue::Flag(useEffectRotation));
    out[2].Set(kVector, "TInitScaleRatio", "Initial scaling ratio", PAttrValue::Floats(1.0f, 1.0f, 1.0f),
               Vector(initScaleRatio));
    out[3].Set(kPair, "TInitScale", "Initial scaling factor", PAttrValue::Floats(1.0f, 1.0f), Pair(initScale));
    // Written in degrees although the description names no unit; a full turn of 360 is held as
    // about 6.283.
    out[4].Set(kPair, "TInitRotation", "Initial rotation", PAttrValue::Floats(0.0f, 0.0f), DegreePair(initRotation));
}

void PAttrModelDraw::SetParams(const Array<PAttrParam>& in)
{
    modelName = in[0].valueText;
    useEffectRotation = in[1].value.flag;
    initScaleRatio = VectorOf(in[2]);
    SetPair(initScale, in[3]);
    SetDegreePair(initRotation, in[4]);
}

// The delay takes position 1, so the spins sit at 2 and 3, where the model spin has them at 1 and
// 2. The two parameter lists are not interchangeable.
void PAttrSpriteSpin::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 4);
    const PAttrValue none = PAttrValue::Floats(0.0f, 0.0f);
    out[0].Set(kPair, "TSpriteSpinTime", "Spin time (0 = use lifetime)", none, Pair(spinTime));
    out[1].Set(kPair, "TSpriteSpinDelay", "Spin delay", none, Pair(delay));
    // Both spins share the zero default but are held in radians per second, so they need the
    // degree conversion that the time and delay above must not get.
    out[2].Set(kPair, "TSpriteSpinStart", "Initial spin (degrees/sec)", none, DegreePair(startSpin));
    out[3].Set(kPair, "TSpriteSpinEnd", "Final spin (degrees/sec)", none, DegreePair(endSpin));
}

void PAttrSpriteSpin::SetParams(const Array<PAttrParam>& in)
{
    SetPair(spinTime, in[0]);
    SetPair(delay, in[1]);
    SetDegreePair(startSpin, in[2]);
    SetDegreePair(endSpin, in[3]);
}

// Describes only the final scale and its ratios; the scale a sprite starts with belongs to the
// draw attribute. The ratios are three separate float entries and not one vector, so SetParams
// reads each from the first float of its own entry.
void PAttrSpriteScale::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 7);
    const PAttrValue none = PAttrValue::Floats(0.0f, 0.0f);
    out[0].Set(kPair, "TSpriteScaleTime", "Scale time (0 = use lifetime)", none, Pair(scaleTime));
    out[1].Set(kPair, "TSpriteScaleDelay", "Scale delay", none, Pair(delay));
    out[2].Set(kPair, "TSpriteScaleEnd", "Final scale", PAttrValue::Floats(1.0f, 1.0f), Pair(endScale));
    out[3].Set(kFloat, "TSpriteScaleEndRatioX", "Final X scaling ratio", PAttrValue::Floats(1.0f),
               PAttrValue::Floats(endRatioX));
    out[4].Set(kFloat, "TSpriteScaleEndRatioY", "Final Y scaling ratio", PAttrValue::Floats(1.0f),
               PAttrValue::Floats(endRatioY));
    out[5].Set(kFloat, "TSpriteScaleEndRatioZ", "Final Z scaling ratio (XBox only)", PAttrValue::Floats(1.0f),
               PAttrValue::Floats(endRatioZ));
    out[6].Set(kBool, "TSpriteScalePingPong", "Ping-pong?", PAttrValue::Flag(false), PAttrValue::Flag(pingPong));
}

void PAttrSpriteScale::SetParams(const Array<PAttrParam>& in)
{
    SetPair(scaleTime, in[0]);
    SetPair(delay, in[1]);
    SetPair(endScale, in[2]);
    endRatioX = in[3].value.floats[0];
    endRatioY = in[4].value.floats[0];
    endRatioZ = in[5].value.floats[0];
    pingPong = in[6].value.flag;
}

void PAttrSpriteColorChange::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 4);
    const PAttrValue none = PAttrValue::Floats(0.0f, 0.0f);
    out[0].Set(kPair, "TSpriteColorTime", "Color change time (0 = use lifetime)", none, Pair(changeTime));
    out[1].Set(kPair, "TSpriteColorDelay", "Color change delay", none, Pair(delay));
    // The default is white with an alpha of 0, in the unit from 0 to 1, so without the key the
    // colour runs towards full transparency.
    out[2].Set(kFloat4, "TSpriteEndColor", "Final color", PAttrValue::Floats(1.0f, 1.0f, 1.0f, 0.0f),
               Four(endColour));
    out[3].Set(kBool, "TSpriteColorPingPong", "Ping-pong?", PAttrValue::Flag(false), PAttrValue::Flag(pingPong));
}

void PAttrSpriteColorChange::SetParams(const Array<PAttrParam>& in)
{
    SetPair(changeTime, in[0]);
    SetPair(delay, in[1]);
    SetFour(endColour, in[2]);
    pingPong = in[3].value.flag;
}

void PAttrSpriteNormal::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kInt, "TSpriteNormalType", "Type (0 = defined, 1 = velocity)", PAttrValue::Int(0),
               PAttrValue::Int(normalKind));
    // The vector is stored whatever the type is, so switching the type to 1 and back loses
    // nothing. It is not normalised here: a written 0, 0, 2 is held with length 2.
    out[1].Set(kVector, "TSpriteNormal", "Sprite normal (for type 0)", PAttrValue::Floats(0.0f, 0.0f, 1.0f),
               Vector(normal));
}

void PAttrSpriteNormal::SetParams(const Array<PAttrParam>& in)
{
    normalKind = in[0].value.integer;
    normal = VectorOf(in[1]);
}

void PAttrSpriteTrail::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 4);
    out[0].Set(kInt, "TSpriteTrailCount", "Trail count", PAttrValue::Int(5), PAttrValue::Int(count));
    out[1].Set(kFloat, "TSpriteTrailSpacing", "Trail spacing", PAttrValue::Floats(0.05f), PAttrValue::Floats(spacing));
    out[2].Set(kFloat, "TSpriteTrailScale", "Trail scale factor (> 0)", PAttrValue::Floats(1.0f),
               PAttrValue::Floats(scaleFactor));
    // These are factors and not a colour of their own; the default leaves red, green and blue as
    // they are and takes alpha to 0.7.
    out[3].Set(kFloat4, "TSpriteTrailColor", "Trail color factor (0 to 1)", PAttrValue::Floats(1.0f, 1.0f, 1.0f, 0.7f),
               Four(colourFactor));
}

void PAttrSpriteTrail::SetParams(const Array<PAttrParam>& in)
{
    count = in[0].value.integer;
    spacing = in[1].value.floats[0];
    scaleFactor = in[2].value.floats[0];
    SetFour(colourFactor, in[3]);
}

// The two textures are resolved independently, so a missing or empty depth texture name leaves the
// main texture in place, and the reverse.
void PAttrSpriteDraw::Prepare()
{
    Resolve(textureName, texture, PixmapNamed);
    Resolve(depthTextureName, depthTexture, PixmapNamed);
}

void PAttrSpriteDraw::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 10);
    // One default for all three ratios, which leaves the proportions of the sprite unchanged.
    const PAttrValue one = PAttrValue::Floats(1.0f);
    SetText(out[0], "TSprite", "Texture", textureName);
    SetText(out[1], "TSpriteZ", "Z-Texture (XBox only)", depthTextureName);
    out[2].Set(kInt, "TSpriteBlend", "Blend mode (0 = Interp, 1 = Add)", PAttrValue::Int(0),
               PAttrValue::Int(blendMode));
    out[3].Set(kFloat4, "TSpriteColor", "Color", PAttrValue::Floats(1.0f, 1.0f, 1.0f, 1.0f), Four(colour));
    out[4].Set(kPair, "TSpriteScale", "Scale", PAttrValue::Floats(15.0f, 15.0f), Pair(scale));
    out[5].Set(kFloat, "TSpriteScaleRatioX", "X Scaling ratio", one, PAttrValue::Floats(scaleRatioX));
    out[6].Set(kFloat, "TSpriteScaleRatioY", "Y Scaling ratio", one, PAttrValue::Floats(scaleRatioY));
    out[7].Set(kFloat, "TSpriteScaleRatioZ", "Z Scaling ratio (XBox only)", one, PAttrValue::Floats(scaleRatioZ));
    // The one entry of this list with a unit conversion: degrees outside, radians inside.
    // SetParams undoes it at position 8.
    out[8].Set(kPair, "TSpriteRot", "Rotation", PAttrValue::Floats(0.0f, 0.0f), DegreePair(rotation));
    out[9].Set(kBool, "TSpriteIsPoint", "Draw as point sprite?", PAttrValue::Flag(true),
               PAttrValue::Flag(pointSprite));
}

void PAttrSpriteDraw::SetParams(const Array<PAttrParam>& in)
{
    textureName = in[0].valueText;
    depthTextureName = in[1].valueText;
    blendMode = in[2].value.integer;
    SetFour(colour, in[3]);
    SetPair(scale, in[4]);
    scaleRatioX = in[5].value.floats[0];
    scaleRatioY = in[6].value.floats[0];
    scaleRatioZ = in[7].value.floats[0];
    SetDegreePair(rotation, in[8]);
    pointSprite = in[9].value.flag;
}

// Rebuilds the list of spawned types from the comma delimited names. An empty text clears the list
// explicitly, so types from an earlier Prepare do not stay behind.
template <class Self>
void PAttrSpawnBase<Self>::Prepare()
{
    if (resources.IsEmpty())
        spawnList.Clear();
    else
        spawnList.SetFromNames(resources);
}

// Adds one counted reference per entry of the spawn list and keeps what out already holds, so one
// container can gather the types of several attributes. It reflects the last Prepare: names set
// since then are not yet in the list.
template <class Self>
void PAttrSpawnBase<Self>::CollectTypes(vyk::EffectTypeRefs& out) const
{
    for (int32_t i = 0; i < spawnList.Count(); ++i)
        out.PushBack(vyk::RefCountPtr<vyk::EffectType>(spawnList.At(i)));
}

void PAttrTimedSpawn::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 3);
    SetText(out[0], "TTimedSpawnRes", "Particle resources (comma delimited)", resources);
    // A count of 0 means no limit by the description, so it is stored as it is and must not be
    // treated as an absent value.
    out[1].Set(kInt, "TTimedSpawnCount", "Number of particles (0 for infinite)", PAttrValue::Int(1),
               PAttrValue::Int(spawnCount));
    out[2].Set(kPair, "TTimedSpawnInt", "Interval between spawns", PAttrValue::Floats(0.1f, 0.1f), Pair(interval));
}

void PAttrTimedSpawn::SetParams(const Array<PAttrParam>& in)
{
    resources = in[0].valueText;
    spawnCount = in[1].value.integer;
    SetPair(interval, in[2]);
}

// The chance's default is 1.0 in the written unit: a definition that switches the attribute on without the
// key gets one percent, while a new prototype holds a certainty.
template <class Self>
void PAttrChanceSpawn<Self>::DescribeParams(Array<PAttrParam>& out) const
{
    // The class passed as Self supplies the three keys in the order resources, count, chance. That
    // lets the death, collision and trigger spawns share this code while a definition can set each
    // of them separately.
    const char* const* names = Self::kParamNames;
    PAttrParam::Resize(out, 3);
    SetText(out[0], names[0], "Particle resources (comma delimited)", this->resources);
    out[1].Set(kInt, names[1], "Number of particles", PAttrValue::Int(1), PAttrValue::Int(this->spawnCount));
    out[2].Set(kFloat, names[2], "% chance of spawn", PAttrValue::Floats(1.0f), PAttrValue::Floats(chance * 100.0f));
}

// The members of the base are reached through this-> because the base depends on the template
// parameter; without it the compiler would not look for them there.
template <class Self>
void PAttrChanceSpawn<Self>::SetParams(const Array<PAttrParam>& in)
{
    this->resources = in[0].valueText;
    this->spawnCount = in[1].value.integer;
    // A written 25 is held as 0.25, and DescribeParams multiplies by 100 to show it as 25 again.
    // The result is not limited, so 150 would be held as 1.5.
    chance = in[2].value.floats[0] * kOneOver100;
}

void PAttrTerrainZCollide::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 2);
    out[0].Set(kFloat, "TZFloorMax", "Z-floor probe length", PAttrValue::Floats(1000.0f),
               PAttrValue::Floats(probeLength));
    // The type is a set of bits, and the default joins both: terrain 1 with barrier 2 gives 3.
    out[1].Set(kInt, "TZFloorType", "Terrain=1, Barrier=2, Both=3", PAttrValue::Int(kTerrain | kBarrier),
               PAttrValue::Int(floorType));
}

void PAttrTerrainZCollide::SetParams(const Array<PAttrParam>& in)
{
    probeLength = in[0].value.floats[0];
    floorType = in[1].value.integer;
}

void PAttrTerrainCollide::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 3);
    // Uses the bits of the terrain floor attribute, so the numbers mean the same surfaces in both
    // lists.
    out[0].Set(kInt, "TCollideType", "Terrain=1, Barrier=2, Both=3",
               PAttrValue::Int(PAttrTerrainZCollide::kTerrain | PAttrTerrainZCollide::kBarrier),
               PAttrValue::Int(collideType));
    out[1].Set(kInt, "TTerrainBounce", "Bounce: Reflect=1, Normal=2", PAttrValue::Int(kReflect),
               PAttrValue::Int(bounce));
    // This chance is held as the written percentage, unlike the spawn and sound chances, which are
    // held as fractions. Code that compares it with a random number has to draw from 0 to 100.
    out[2].Set(kFloat, "TCollideChance", "% of particles using collision", PAttrValue::Floats(100.0f),
               PAttrValue::Floats(chance));
}

void PAttrTerrainCollide::SetParams(const Array<PAttrParam>& in)
{
    collideType = in[0].value.integer;
    bounce = in[1].value.integer;
    // No factor is applied: a written 50 stays 50.
    chance = in[2].value.floats[0];
}

// Works like the model's lookup: an empty name, or no sound manager, leaves the attribute holding
// no sound.
template <class Self>
void PAttrSoundBase<Self>::Prepare()
{
    Resolve(soundName, sound, [](const vyk::Symbol& name) {
        vyk::SoundManager* sounds = vyk::SoundManager::Instance();
        return sounds ? sounds->GetSound(name) : vyk::RefCountPtr<vyk::Sound>();
    });
}

// The chance's default is in the written unit, as for the spawn attributes.
template <class Self>
void PAttrSoundBase<Self>::DescribeParams(Array<PAttrParam>& out) const
{
    // Two keys from the Self class, the sound first and the chance second, tell birth, death and
    // collision sounds apart in a definition.
    const char* const* names = Self::kParamNames;
    PAttrParam::Resize(out, 2);
    SetText(out[0], names[0], "Sound resource", soundName);
    out[1].Set(kFloat, names[1], "% chance to play", PAttrValue::Floats(1.0f), PAttrValue::Floats(chance * 100.0f));
}

template <class Self>
void PAttrSoundBase<Self>::SetParams(const Array<PAttrParam>& in)
{
    soundName = in[0].valueText;
    // Percent to fraction as for the spawn chances, so a written 100 is held as about 1.
    chance = in[1].value.floats[0] * kOneOver100;
}

template <class Self>
void PAttrChangeSpriteBase<Self>::Prepare()
{
    Resolve(textureName, texture, PixmapNamed);
}

// There is a single key here, so Self supplies one name and not an array. The two trigger
// attributes differ only in that key as far as this list goes.
template <class Self>
void PAttrChangeSpriteBase<Self>::DescribeParams(Array<PAttrParam>& out) const
{
    PAttrParam::Resize(out, 1);
    SetText(out[0], Self::kParamName, "Texture to change to", textureName);
}

template <class Self>
void PAttrChangeSpriteBase<Self>::SetParams(const Array<PAttrParam>& in)
{
    textureName = in[0].valueText;
}

// The template bodies stand in this source file, so each class that uses them must be instantiated
// here; a new spawn, sound or sprite attribute without its line would fail to link.
template class PAttrSpawnBase<PAttrTimedSpawn>;
template class PAttrSpawnBase<PAttrDeathSpawn>;
template class PAttrSpawnBase<PAttrCollideSpawn>;
template class PAttrSpawnBase<PAttrTriggerSpawn>;
// An explicit instantiation covers a class's own members and not those of its base, which is why
// these three also appear in the lines above. The timed spawn is absent because it has an interval
// in place of a chance and describes itself.
template class PAttrChanceSpawn<PAttrDeathSpawn>;
template class PAttrChanceSpawn<PAttrCollideSpawn>;
template class PAttrChanceSpawn<PAttrTriggerSpawn>;
template class PAttrSoundBase<PAttrBirthSound>;
template class PAttrSoundBase<PAttrDeathSound>;
template class PAttrSoundBase<PAttrCollideSound>;
template class PAttrChangeSpriteBase<PAttrChangeSpriteOnTrigger>;
template class PAttrChangeSpriteBase<PAttrChangeSpriteOnTrigger2>;

// Fills out with one new prototype per attribute; the game's particle database deletes them when
// it ends. The array must have room for all ParticleAttr::Count entries.
void CreateParticleAttrPrototypes(vyk::PAttr* out[ParticleAttr::Count])
{
    // The order must be that of the ParticleAttr enumeration, because a prototype's position is
    // also its presence bit and its character in the masks. PAttrAngle, fourth here, has to land
    // at index 3, the value of ParticleAttr::Angle. A new attribute goes at the same place in both
    // lists, and the masks must be adapted to it.
    CreatePrototypesInOrder<PAttrLifetime, PAttrCollideDeath, PAttrTrackEffect, PAttrAngle, PAttrInitVelocity,
                            PAttrCommonGravity, PAttrGravity, PAttrCommonResistance, PAttrResistance, PAttrJitter,
                            PAttrCollideEnergy, PAttrAttractor, PAttrAttractorCollide, PAttrLineDraw, PAttrModelSpin,
                            PAttrModelScale, PAttrModelRenderDynamic, PAttrModelChangeColor,
                            PAttrModelTextureAnimation, PAttrModelDraw, PAttrSpriteSpin, PAttrSpriteScale,
                            PAttrSpriteColorChange, PAttrSpriteNormal, PAttrSpriteTrail, PAttrSpriteDraw,
                            PAttrTimedSpawn, PAttrDeathSpawn, PAttrCollideSpawn, PAttrTriggerSpawn, PAttrTriggerDeath,
                            PAttrZCollide, PAttrTerrainZCollide, PAttrTerrainCollide, PAttrBirthSound,
                            PAttrDeathSound, PAttrCollideSound, PAttrChangeSpriteOnTrigger,
                            PAttrChangeSpriteOnTrigger2>(out);
}
