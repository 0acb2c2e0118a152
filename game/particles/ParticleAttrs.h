#pragma once

// The 39 particle-level attributes. They hold parameters and nothing else: they describe them for reading
// and writing, convert units once, resolve the models, textures, sounds and effect types they name when a
// type is finalised, and declare the data block each particle of the type keeps for them (Data). What an
// attribute does to a particle is coded in the particle class of the algorithm that runs the type.
//
// Units as held: angles in radians and angular speeds in radians per second (written in degrees), spawn
// and sound chances as fractions 0..1 (written in percent), the line colour 0..1 (written 0..255); every
// range (two floats, minimum then maximum) draws a fresh uniform value each time it is used.

#include "game/particles/AttrPattern.h"
#include "game/particles/ParticleAttrIndex.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/model/Model.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSound/core/Sound.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class RenderContext;
class SpriteRenderModel;
} // namespace vyk

// Every particle-level attribute adds GetSize after the twelve operations of an attribute.
class ParticleLevelAttr : public vyk::PAttr {
public:
    // The object size that ReserveSelf adds.
    virtual int32_t GetSize() const = 0;
};

template <class Self>
class PAttrBase : public PAttrPattern<Self, ParticleLevelAttr> {
public:
    int32_t GetSize() const override { return int32_t(sizeof(Self)); }
};

// The particle dies lifetime seconds after its birth; the time-driven attributes whose own time is (0, 0)
// run over the whole life.
class PAttrLifetime final : public PAttrBase<PAttrLifetime> {
public:
    static constexpr const char* kName = "Lifetime";
    static constexpr int32_t kIndex = ParticleAttr::Lifetime;
    static constexpr bool kUsesEvent = true;
    struct Data {
        float deathTime;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float lifetime[2] = {1.0f, 1.0f};
};

// The particle dies at its maxCollisions-th contact; 0 or less never.
class PAttrCollideDeath final : public PAttrBase<PAttrCollideDeath> {
public:
    static constexpr const char* kName = "CollideDeath";
    static constexpr int32_t kIndex = ParticleAttr::CollideDeath;
    struct Data {
        int32_t collisionsLeft;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t maxCollisions = 1;
};

// The particle rides on the effect: each update starts at the effect's position.
class PAttrTrackEffect final : public PAttrBase<PAttrTrackEffect> {
public:
    static constexpr const char* kName = "TrackEffect";
    static constexpr int32_t kIndex = ParticleAttr::TrackEffect;
};

// The initial velocity leaves the emission direction within this angle (radians).
class PAttrAngle final : public PAttrBase<PAttrAngle> {
public:
    static constexpr const char* kName = "Angle";
    static constexpr int32_t kIndex = ParticleAttr::Angle;
    static constexpr int32_t kNeeds = ParticleAttr::InitVelocity;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float angle[2] = {0.0f, 0.0f};
};

// The speed at birth (units per second) along the direction the particle was made with; relative adds
// the velocity it was made with.
class PAttrInitVelocity final : public PAttrBase<PAttrInitVelocity> {
public:
    static constexpr const char* kName = "InitVelocity";
    static constexpr int32_t kIndex = ParticleAttr::InitVelocity;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float speed[2] = {0.0f, 0.0f};
    bool relative = false;
};

// The particle falls under the effect's common gravity.
class PAttrCommonGravity final : public PAttrBase<PAttrCommonGravity> {
public:
    static constexpr const char* kName = "CommonGravity";
    static constexpr int32_t kIndex = ParticleAttr::CommonGravity;
};

// The particle's own acceleration: a scale from the range times the vector (units per second squared).
class PAttrGravity final : public PAttrBase<PAttrGravity> {
public:
    static constexpr const char* kName = "Gravity";
    static constexpr int32_t kIndex = ParticleAttr::Gravity;
    static constexpr bool kHoldsVectors = true;
    static constexpr bool kDataHoldsVectors = true;
    struct Data {
        vyk::Vec3 acceleration;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float scale[2] = {1.0f, 1.0f};
    vyk::Vec3 acceleration;
};

// The particle is slowed by the effect's common resistance.
class PAttrCommonResistance final : public PAttrBase<PAttrCommonResistance> {
public:
    static constexpr const char* kName = "CommonResistance";
    static constexpr int32_t kIndex = ParticleAttr::CommonResistance;
};

// The particle's own air resistance, per second.
class PAttrResistance final : public PAttrBase<PAttrResistance> {
public:
    static constexpr const char* kName = "Resistance";
    static constexpr int32_t kIndex = ParticleAttr::Resistance;
    struct Data {
        float resistance;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float resistance[2] = {0.0f, 0.0f};
};

// Random displacement, units per second on each axis; the velocity is not changed.
class PAttrJitter final : public PAttrBase<PAttrJitter> {
public:
    static constexpr const char* kName = "Jitter";
    static constexpr int32_t kIndex = ParticleAttr::Jitter;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float jitter = 20.0f;
};

// After each contact the velocity is multiplied by a factor from the range.
class PAttrCollideEnergy final : public PAttrBase<PAttrCollideEnergy> {
public:
    static constexpr const char* kName = "CollideEnergy";
    static constexpr int32_t kIndex = ParticleAttr::CollideEnergy;

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float energy[2] = {1.0f, 1.0f};
};

// Pulls the particle towards one of the effect's attractors (units per second squared).
class PAttrAttractor final : public PAttrBase<PAttrAttractor> {
public:
    static constexpr const char* kName = "Attractor";
    static constexpr int32_t kIndex = ParticleAttr::Attractor;
    struct Data {
        // The chosen attractor's position in the effect's state.
        const vyk::Vec3* position;
        float force;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    // Index 1 is the first attractor; every other value the second.
    bool UsesFirstAttractor() const { return attractorIndex == 1; }

    int32_t attractorIndex = 1;
    float force[2] = {0.0f, 0.0f};
};

// A contact with the sphere of the attractor the Attractor attribute chose.
class PAttrAttractorCollide final : public PAttrBase<PAttrAttractorCollide> {
public:
    static constexpr const char* kName = "AttractorCollide";
    static constexpr int32_t kIndex = ParticleAttr::AttractorCollide;
    static constexpr int32_t kNeeds = ParticleAttr::Attractor;
    struct Data {
        // The chosen attractor's radius in the effect's state.
        const float* radius;
    };
};

// A short streak along the particle's motion.
class PAttrLineDraw final : public PAttrBase<PAttrLineDraw> {
public:
    static constexpr const char* kName = "LineDraw";
    static constexpr int32_t kIndex = ParticleAttr::LineDraw;
    static constexpr bool kDataHoldsVectors = true;
    struct Data {
        vyk::Vec3 previousPosition;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    // r, g, b, a in 0..1; written in 0..255.
    float colour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
};

// Turns the model at a rate (radians per second) going from the start to the end value over the spin
// time, about the axis spinAxis names (0 random, 1 x, 2 y, other z).
class PAttrModelSpin final : public PAttrBase<PAttrModelSpin> {
public:
    static constexpr const char* kName = "ModelSpin";
    static constexpr int32_t kIndex = ParticleAttr::ModelSpin;
    static constexpr bool kUsesEvent = true;
    static constexpr int32_t kNeeds = ParticleAttr::ModelDraw;
    struct Data {
        float spinRate;
        float spinAcceleration;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float spinTime[2] = {0.0f, 0.0f};
    float startSpin[2] = {0.0f, 0.0f};
    float endSpin[2] = {0.0f, 0.0f};
    int32_t spinAxis = 3;
};

// Scales the model uniformly from the start value towards end value times the axis ratio over the scale
// time.
class PAttrModelScale final : public PAttrBase<PAttrModelScale> {
public:
    static constexpr const char* kName = "ModelScale";
    static constexpr int32_t kIndex = ParticleAttr::ModelScale;
    static constexpr bool kUsesEvent = true;
    static constexpr int32_t kNeeds = ParticleAttr::ModelDraw;
    static constexpr bool kHoldsVectors = true;
    static constexpr bool kDataHoldsVectors = true;
    struct Data {
        vyk::Vec3 scaleRate;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float scaleTime[2] = {0.0f, 0.0f};
    vyk::Vec3 endRatio{1.0f, 1.0f, 1.0f};
    float endScale[2] = {1.0f, 1.0f};
    float startScale[2] = {1.0f, 1.0f};
};

// Each particle draws through its own render context, so that its material can change on its own.
class PAttrModelRenderDynamic final : public PAttrBase<PAttrModelRenderDynamic> {
public:
    static constexpr const char* kName = "ModelRenderDynamic";
    static constexpr int32_t kIndex = ParticleAttr::ModelRenderDynamic;
    // A flag value that nothing tests.
    static constexpr int32_t kFlags = 1;
    static constexpr int32_t kNeeds = ParticleAttr::ModelDraw;
    struct Data {
        // The particle's own; destroyed after the particle through the effect manager's deleters.
        vyk::RenderContext* context;
        bool changed;
    };
};

// Moves one material's colours from start to target values after a wait. The specular colours are held
// and described but change nothing: a material layer holds diffuse, ambient and emissive colours only.
class PAttrModelChangeColor final : public PAttrBase<PAttrModelChangeColor> {
public:
    static constexpr const char* kName = "ModelChangeColor";
    static constexpr int32_t kIndex = ParticleAttr::ModelChangeColor;
    static constexpr int32_t kNeeds = ParticleAttr::ModelRenderDynamic;
    struct Data {
        float changeTime;
        float waitLeft;
        float elapsed;
        // 1 or -1; 0 stopped.
        float direction;
        float diffuseDelta[4];
        float ambientDelta[4];
        float specularDelta[4];
        float emissiveDelta[4];
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float changeTime[2] = {1.0f, 1.0f};
    float wait[2] = {1.0f, 1.0f};
    // 0: every material.
    int32_t material = 0;
    float startDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float startAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float startSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float startEmissive[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float targetDiffuse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float targetAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float targetSpecular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float targetEmissive[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool playOnce = true;
    bool loop = true;
    bool useLifetime = true;
};

// Steps one material's animated texture through its frames (frames per second).
class PAttrModelTextureAnimation final : public PAttrBase<PAttrModelTextureAnimation> {
public:
    static constexpr const char* kName = "ModelTextureAnimation";
    static constexpr int32_t kIndex = ParticleAttr::ModelTextureAnimation;
    static constexpr int32_t kNeeds = ParticleAttr::ModelRenderDynamic;
    struct Data {
        float speed;
        float framePosition;
        int32_t currentFrame;
        int32_t frameLimit;
        // 1 or -1; 0 stopped.
        float direction;
        float frameLimitFloat;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float speed[2] = {30.0f, 30.0f};
    // 0: every material (the first one for the frame count).
    int32_t material = 0;
    bool playOnce = false;
    bool loop = true;
};

// Draws the named model at the particle with an initial scale and rotation (radians about z).
class PAttrModelDraw final : public PAttrBase<PAttrModelDraw> {
public:
    static constexpr const char* kName = "ModelDraw";
    static constexpr int32_t kIndex = ParticleAttr::ModelDraw;
    static constexpr bool kHoldsVectors = true;
    static constexpr bool kDataHoldsVectors = true;
    struct Data {
        vyk::Model* model;
        float rotationAngle;
        vyk::Vec3 scale;
        vyk::Vec3 rotationAxis;
    };

    // The model of the name from the model manager; none for an empty name.
    void Prepare() override;
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    vyk::String modelName;
    vyk::RefCountPtr<vyk::Model> model;
    bool useEffectRotation = false;
    vyk::Vec3 initScaleRatio{1.0f, 1.0f, 1.0f};
    float initScale[2] = {1.0f, 1.0f};
    float initRotation[2] = {0.0f, 0.0f};
};

// After a delay the sprite turns at a rate (radians per second) going from the start to the end value.
class PAttrSpriteSpin final : public PAttrBase<PAttrSpriteSpin> {
public:
    static constexpr const char* kName = "SpriteSpin";
    static constexpr int32_t kIndex = ParticleAttr::SpriteSpin;
    static constexpr bool kUsesEvent = true;
    static constexpr int32_t kNeeds = ParticleAttr::SpriteDraw;
    struct Data {
        bool spinning;
        float spinRate;
        float spinTime;
        float spinAcceleration;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float spinTime[2] = {0.0f, 0.0f};
    float delay[2] = {0.0f, 0.0f};
    float startSpin[2] = {0.0f, 0.0f};
    float endSpin[2] = {0.0f, 0.0f};
};

// After a delay the sprite's size moves to the end scale times each axis ratio.
class PAttrSpriteScale final : public PAttrBase<PAttrSpriteScale> {
public:
    static constexpr const char* kName = "SpriteScale";
    static constexpr int32_t kIndex = ParticleAttr::SpriteScale;
    static constexpr bool kUsesEvent = true;
    static constexpr int32_t kNeeds = ParticleAttr::SpriteDraw;
    struct Data {
        bool scaling;
        float scaleTime;
        vyk::Vec3 scaleRate;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float scaleTime[2] = {0.0f, 0.0f};
    float delay[2] = {0.0f, 0.0f};
    float endScale[2] = {1.0f, 1.0f};
    float endRatioX = 1.0f;
    float endRatioY = 1.0f;
    float endRatioZ = 1.0f;
    bool pingPong = false;
};

// After a delay the sprite's colour moves to the end colour.
class PAttrSpriteColorChange final : public PAttrBase<PAttrSpriteColorChange> {
public:
    static constexpr const char* kName = "SpriteColorChange";
    static constexpr int32_t kIndex = ParticleAttr::SpriteColorChange;
    static constexpr bool kUsesEvent = true;
    static constexpr int32_t kNeeds = ParticleAttr::SpriteDraw;
    struct Data {
        // 0 waiting, 1 forward, -1 backward.
        int32_t state;
        float changeTime;
        float elapsed;
        float inverseChangeTime;
        float startColour[4];
        float colourDelta[4];
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float changeTime[2] = {0.0f, 0.0f};
    float delay[2] = {0.0f, 0.0f};
    float endColour[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    bool pingPong = false;
};

// The sprite faces along a fixed direction (normalKind 0) or its birth velocity (any other value) instead
// of the camera.
class PAttrSpriteNormal final : public PAttrBase<PAttrSpriteNormal> {
public:
    static constexpr const char* kName = "SpriteNormal";
    static constexpr int32_t kIndex = ParticleAttr::SpriteNormal;
    static constexpr int32_t kNeeds = ParticleAttr::SpriteDraw;
    static constexpr bool kHoldsVectors = true;
    static constexpr bool kDataHoldsVectors = true;
    struct Data {
        vyk::Vec3 firstAxis;
        vyk::Vec3 secondAxis;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t normalKind = 0;
    vyk::Vec3 normal{0.0f, 0.0f, 1.0f};
};

// A trail record handed to the sprite renderer: count copies spaced by seconds of motion.
class PAttrSpriteTrail final : public PAttrBase<PAttrSpriteTrail> {
public:
    static constexpr const char* kName = "SpriteTrail";
    static constexpr int32_t kIndex = ParticleAttr::SpriteTrail;
    static constexpr int32_t kNeeds = ParticleAttr::SpriteDraw;
    static constexpr bool kDataHoldsVectors = true;
    struct Data {
        vyk::Vec3 previousPosition;
        vyk::Vec3 trailStep;
        int32_t count;
        float scaleFactor;
        float colourFactor[4];
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t count = 5;
    float spacing = 0.05f;
    float scaleFactor = 1.0f;
    float colourFactor[4] = {1.0f, 1.0f, 1.0f, 0.7f};
};

// The particle's sprite: texture, optional depth texture, blend mode, colour, size and rotation (radians).
class PAttrSpriteDraw final : public PAttrBase<PAttrSpriteDraw> {
public:
    static constexpr const char* kName = "SpriteDraw";
    static constexpr int32_t kIndex = ParticleAttr::SpriteDraw;
    // The draw kinds of a particle's sprite.
    static constexpr int32_t kBillboard = 0;
    static constexpr int32_t kPointSprite = 1;
    static constexpr int32_t kWithDepth = 2;
    static constexpr int32_t kOriented = 3;
    struct Data {
        // Counted: the particle holds one reference.
        vyk::SpriteRenderModel* sprite;
        float colour[4];
        vyk::Vec3 scale;
        float rotation;
        int32_t drawKind;
    };

    // The texture, then the depth texture, from the pixmap manager; none for an empty name.
    void Prepare() override;
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    vyk::String textureName;
    vyk::RefCountPtr<vyk::Pixmap> texture;
    vyk::String depthTextureName;
    vyk::RefCountPtr<vyk::Pixmap> depthTexture;
    // 0 interpolate, 1 add.
    int32_t blendMode = 0;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale[2] = {15.0f, 15.0f};
    float scaleRatioX = 1.0f;
    float scaleRatioY = 1.0f;
    float scaleRatioZ = 1.0f;
    float rotation[2] = {0.0f, 0.0f};
    bool pointSprite = true;
};

// What the four spawn attributes share: the effects they name (comma-separated, untrimmed), resolved to
// particle types when the type is finalised, one counted entry each (null for a name that gives none),
// and how many particles each occasion spawns.
template <class Self>
class PAttrSpawnBase : public PAttrBase<Self> {
public:
    // Rebuilds the spawn list from the names; an empty text empties it.
    void Prepare() override;
    // Every entry, nulls included.
    void CollectTypes(vyk::EffectTypeRefs& out) const override;
    // Lets go of the spawned types, so that types naming themselves or each other end.
    void ReleaseTypes() override { spawnList.Clear(); }

    vyk::String resources;
    vyk::EffectTypeList spawnList;
    int32_t spawnCount = 1;
};

// Spawns a particle of a type from the list every interval (seconds) until spawnCount are out; 0 spawns
// without end, a negative count never.
class PAttrTimedSpawn final : public PAttrSpawnBase<PAttrTimedSpawn> {
public:
    static constexpr const char* kName = "TimedSpawn";
    static constexpr int32_t kIndex = ParticleAttr::TimedSpawn;
    static constexpr bool kUsesEvent = true;
    struct Data {
        int32_t spawnsLeft;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float interval[2] = {0.1f, 0.1f};
};

// Spawns spawnCount particles of types from the list on each occasion that passes the chance draw.
template <class Self>
class PAttrChanceSpawn : public PAttrSpawnBase<Self> {
public:
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    // 0..1; written in percent.
    float chance = 1.0f;
};

// When the particle dies.
class PAttrDeathSpawn final : public PAttrChanceSpawn<PAttrDeathSpawn> {
public:
    static constexpr const char* kName = "DeathSpawn";
    static constexpr int32_t kIndex = ParticleAttr::DeathSpawn;
    static constexpr const char* kParamNames[3] = {"TDeathSpawnRes", "TDeathSpawnCount", "TDeathSpawnProb"};
};

// At each contact.
class PAttrCollideSpawn final : public PAttrChanceSpawn<PAttrCollideSpawn> {
public:
    static constexpr const char* kName = "CollideSpawn";
    static constexpr int32_t kIndex = ParticleAttr::CollideSpawn;
    static constexpr const char* kParamNames[3] = {"TCollideSpawnRes", "TCollideSpawnCount", "TCollideSpawnProb"};
};

// At each span of an update in which the effect is triggered.
class PAttrTriggerSpawn final : public PAttrChanceSpawn<PAttrTriggerSpawn> {
public:
    static constexpr const char* kName = "TriggerSpawn";
    static constexpr int32_t kIndex = ParticleAttr::TriggerSpawn;
    static constexpr const char* kParamNames[3] = {"TTriggerSpawnRes", "TTriggerSpawnCount", "TTriggerSpawnProb"};
};

// The particle dies when the effect is triggered.
class PAttrTriggerDeath final : public PAttrBase<PAttrTriggerDeath> {
public:
    static constexpr const char* kName = "TriggerDeath";
    static constexpr int32_t kIndex = ParticleAttr::TriggerDeath;
};

// The particle bounces on the effect's floor height.
class PAttrZCollide final : public PAttrBase<PAttrZCollide> {
public:
    static constexpr const char* kName = "ZCollide";
    static constexpr int32_t kIndex = ParticleAttr::ZCollide;
};

// The particle's own floor, probed once at birth straight down over probeLength.
class PAttrTerrainZCollide final : public PAttrBase<PAttrTerrainZCollide> {
public:
    static constexpr const char* kName = "TerrainZCollide";
    static constexpr int32_t kIndex = ParticleAttr::TerrainZCollide;
    // The bits of the filters here and in TerrainCollide.
    static constexpr int32_t kTerrain = 1;
    static constexpr int32_t kBarrier = 2;
    struct Data {
        float floorHeight;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    float probeLength = 1000.0f;
    int32_t floorType = kTerrain | kBarrier;
};

// The particle's motion is probed against the world; chance (in percent) of the particles collide.
class PAttrTerrainCollide final : public PAttrBase<PAttrTerrainCollide> {
public:
    static constexpr const char* kName = "TerrainCollide";
    static constexpr int32_t kIndex = ParticleAttr::TerrainCollide;
    // The bounce kinds: reflected about the normal, or along the normal alone.
    static constexpr int32_t kReflect = 1;
    static constexpr int32_t kNormal = 2;
    struct Data {
        bool usesCollision;
    };

    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    int32_t collideType = PAttrTerrainZCollide::kTerrain | PAttrTerrainZCollide::kBarrier;
    int32_t bounce = kReflect;
    // Percent, unlike the chances of the spawn and sound attributes.
    float chance = 100.0f;
};

// What the three sound attributes share: the sound of the name, resolved when the type is finalised, and
// the chance (0..1, written in percent) that an occasion plays it.
template <class Self>
class PAttrSoundBase : public PAttrBase<Self> {
public:
    // The sound of the name from the sound manager; none for an empty name.
    void Prepare() override;
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    vyk::String soundName;
    vyk::RefCountPtr<vyk::Sound> sound;
    float chance = 1.0f;
};

class PAttrBirthSound final : public PAttrSoundBase<PAttrBirthSound> {
public:
    static constexpr const char* kName = "BirthSound";
    static constexpr int32_t kIndex = ParticleAttr::BirthSound;
    static constexpr const char* kParamNames[2] = {"TBirthSoundRes", "TBirthSoundProb"};
};

class PAttrDeathSound final : public PAttrSoundBase<PAttrDeathSound> {
public:
    static constexpr const char* kName = "DeathSound";
    static constexpr int32_t kIndex = ParticleAttr::DeathSound;
    static constexpr const char* kParamNames[2] = {"TDeathSoundRes", "TDeathSoundProb"};
};

class PAttrCollideSound final : public PAttrSoundBase<PAttrCollideSound> {
public:
    static constexpr const char* kName = "CollideSound";
    static constexpr int32_t kIndex = ParticleAttr::CollideSound;
    static constexpr const char* kParamNames[2] = {"TCollideSoundRes", "TCollideSoundProb"};
};

// What the two sprite changes share: when the effect's trigger is set the particle's sprite is remade
// from this texture.
template <class Self>
class PAttrChangeSpriteBase : public PAttrBase<Self> {
public:
    static constexpr int32_t kNeeds = ParticleAttr::SpriteDraw;
    struct Data {
        // The sprite this attribute made, to tell it from the particle's own.
        vyk::SpriteRenderModel* sprite;
    };

    // The texture from the pixmap manager; none for an empty name.
    void Prepare() override;
    void DescribeParams(vyk::Array<vyk::PAttrParam>& out) const override;
    void SetParams(const vyk::Array<vyk::PAttrParam>& in) override;

    vyk::String textureName;
    vyk::RefCountPtr<vyk::Pixmap> texture;
};

// On the effect's first trigger.
class PAttrChangeSpriteOnTrigger final : public PAttrChangeSpriteBase<PAttrChangeSpriteOnTrigger> {
public:
    static constexpr const char* kName = "ChangeSpriteOnTrigger";
    static constexpr int32_t kIndex = ParticleAttr::ChangeSpriteOnTrigger;
    static constexpr const char* kParamName = "TChangeSprite";
};

// On the effect's second trigger.
class PAttrChangeSpriteOnTrigger2 final : public PAttrChangeSpriteBase<PAttrChangeSpriteOnTrigger2> {
public:
    static constexpr const char* kName = "ChangeSpriteOnTrigger2";
    static constexpr int32_t kIndex = ParticleAttr::ChangeSpriteOnTrigger2;
    static constexpr const char* kParamName = "TChangeSprite2";
};

// The 39 prototypes in index order, each with its defaults and not enabled, for a database to own.
void CreateParticleAttrPrototypes(vyk::PAttr* out[ParticleAttr::Count]);
