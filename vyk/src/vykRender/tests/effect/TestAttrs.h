#pragma once

// Small attribute classes for the effect tests, one of each shape the framework handles: an enable flag with
// single values, a float pair that uses an event, a vector held at vector alignment, an attribute that is
// always on, and a spawner that names other effects.

#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleType.h"

#include <new>

namespace efftest {

using vyk::Array;
using vyk::PAttr;
using vyk::PAttrParam;
using vyk::PAttrParamType;
using vyk::PAttrValue;
using vyk::String;

// The parts every test attribute shares: cloning, room for itself and its data, the defaults.
template <class Self, int32_t kDataBytes, bool kHoldsVectors = false>
class TestAttr : public PAttr {
public:
    PAttr* Clone(void* memory) const override
    {
        return memory ? ::new (memory) Self(static_cast<const Self&>(*this)) : nullptr;
    }
    int32_t ReserveSelf(int32_t& size) const override { return Reserve(size, sizeof(Self), kHoldsVectors); }
    int32_t ReserveData(int32_t& size) const override
    {
        return kDataBytes == 0 ? size : Reserve(size, kDataBytes, kHoldsVectors);
    }
    int32_t GetFlags() const override { return 0; }
    bool UsesEvent() const override { return false; }
    void AddRequirements(vyk::List<int32_t>&) const override {}
    void Prepare() override { ++prepared; }

    int32_t prepared = 0;
};

// A stop rule: a time, a kill switch and a count.
class StopAttr final : public TestAttr<StopAttr, 0> {
public:
    String GetName() const override { return String::FromText("StopAtTime"); }
    void DescribeParams(Array<PAttrParam>& out) const override
    {
        PAttrParam::Resize(out, 3);
        out[0].Set(PAttrParamType::Float, "TStopTime", "Maximum simulation time in seconds",
                   PAttrValue::Floats(1.0f));
        out[0].value = PAttrValue::Floats(stopTime);
        out[1].Set(PAttrParamType::Bool, "TKill", "Kill the particles too", PAttrValue::Flag(true));
        out[1].value = PAttrValue::Flag(kill);
        out[2].Set(PAttrParamType::Int, "TCount", "Stops to count", PAttrValue::Int(3));
        out[2].value = PAttrValue::Int(count);
    }
    void SetParams(const Array<PAttrParam>& in) override
    {
        stopTime = in[0].value.floats[0];
        kill = in[1].value.flag;
        count = in[2].value.integer;
    }

    float stopTime = 1.0f;
    bool kill = true;
    int32_t count = 3;
};

// A life range, with an event at the end of it and 4 bytes of data a particle.
class LifeAttr final : public TestAttr<LifeAttr, 4> {
public:
    String GetName() const override { return String::FromText("Lifetime"); }
    bool UsesEvent() const override { return true; }
    void DescribeParams(Array<PAttrParam>& out) const override
    {
        PAttrParam::Resize(out, 1);
        out[0].Set(PAttrParamType::FloatPair, "TLife", "Seconds a particle lives", PAttrValue::Floats(1.0f, 2.0f));
        out[0].value = PAttrValue::Floats(life[0], life[1]);
    }
    void SetParams(const Array<PAttrParam>& in) override
    {
        life[0] = in[0].value.floats[0];
        life[1] = in[0].value.floats[1];
    }

    float life[2] = {1.0f, 2.0f};
};

// An acceleration and a tint, with 12 bytes of vector data a particle.
class GravityAttr final : public TestAttr<GravityAttr, 12, true> {
public:
    String GetName() const override { return String::FromText("Gravity"); }
    void DescribeParams(Array<PAttrParam>& out) const override
    {
        PAttrParam::Resize(out, 2);
        out[0].Set(PAttrParamType::Vector, "TAccel", "Acceleration", PAttrValue::Floats(0.0f, 0.0f, -9.8f));
        out[0].value = PAttrValue::Floats(accel[0], accel[1], accel[2]);
        out[1].Set(PAttrParamType::Float4, "TTint", "Colour", PAttrValue::Floats(1.0f, 1.0f, 1.0f, 1.0f));
        out[1].value = PAttrValue::Floats(tint[0], tint[1], tint[2], tint[3]);
    }
    void SetParams(const Array<PAttrParam>& in) override
    {
        for (int32_t k = 0; k < 3; ++k)
            accel[k] = in[0].value.floats[k];
        for (int32_t k = 0; k < 4; ++k)
            tint[k] = in[1].value.floats[k];
    }

    float accel[3] = {0.0f, 0.0f, -9.8f};
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Always on, with a text parameter.
class PreSimAttr final : public TestAttr<PreSimAttr, 0> {
public:
    String GetName() const override { return String::FromText("PreSimTime"); }
    int32_t GetFlags() const override { return kAlwaysEnabled; }
    bool UsesEvent() const override { return true; }
    void DescribeParams(Array<PAttrParam>& out) const override
    {
        PAttrParam::Resize(out, 1);
        out[0].Set(PAttrParamType::Text, "TLabel", "A label", PAttrValue{});
        out[0].defaultText = String::FromText("none");
        out[0].valueText = label;
    }
    void SetParams(const Array<PAttrParam>& in) override { label = in[0].valueText; }

    String label = String::FromText("none");
};

// Spawns particles of the effects it names; resolves them when its type is finalised.
class SpawnAttr final : public TestAttr<SpawnAttr, 0> {
public:
    String GetName() const override { return String::FromText("SpawnOnDeath"); }
    void Prepare() override { spawned.SetFromNames(names); }
    void CollectTypes(vyk::EffectTypeRefs& out) const override
    {
        for (int32_t i = 0; i < spawned.Count(); ++i)
            out.PushBack(vyk::RefCountPtr<vyk::EffectType>(spawned.At(i)));
    }
    void DescribeParams(Array<PAttrParam>& out) const override
    {
        PAttrParam::Resize(out, 1);
        out[0].Set(PAttrParamType::Text, "TEffects", "Effects to spawn, separated by ','", PAttrValue{});
        out[0].valueText = names;
    }
    void SetParams(const Array<PAttrParam>& in) override { names = in[0].valueText; }
    void ReleaseTypes() override { spawned.Clear(); }

    String names;
    vyk::EffectTypeList spawned;
};

// The algorithms make no effects: the tests look at the choice, not at what runs.
class StubEffectAlg final : public vyk::ParticleEffectAlg {
public:
    using ParticleEffectAlg::ParticleEffectAlg;
    vyk::ParticleEffect* CreateEffect(vyk::ParticleType*) override { return nullptr; }
    vyk::ParticleEffectImpl* CreateImpl(vyk::ParticleEffect*, vyk::ParticleType*) override { return nullptr; }
};

inline vyk::ParticleAlg* StubParticleAlg(const char* mask, int32_t baseSize)
{
    return new vyk::ParticleAlg(String::FromText(mask), baseSize, nullptr);
}

// Effect set: PreSimTime (always on), StopAtTime. Particle set: Lifetime, Gravity, SpawnOnDeath. Particles
// with gravity take the 200-byte algorithm, the others the 32-byte catch-all. Without the catch-alls, an
// effect with StopAtTime on finds no effect algorithm.
class TestDatabase final : public vyk::ParticleDatabase {
public:
    explicit TestDatabase(bool catchAll = true)
    {
        AddParticleAlg(StubParticleAlg("x1", 200));
        AddParticleAlg(StubParticleAlg("xxx", 32));
        AddEffectAlg(new StubEffectAlg(String::FromText(catchAll ? "" : "x0")));
    }
    int32_t GetParticleAttrCount() const override { return 3; }
    PAttr** GetParticleAttrs() override { return particleAttrs; }
    int32_t GetEffectAttrCount() const override { return 2; }
    PAttr** GetEffectAttrs() override { return effectAttrs; }

    PreSimAttr preSim;
    StopAttr stop;
    LifeAttr life;
    GravityAttr gravity;
    SpawnAttr spawn;
    PAttr* effectAttrs[2] = {&preSim, &stop};
    PAttr* particleAttrs[3] = {&life, &gravity, &spawn};
};

} // namespace efftest
