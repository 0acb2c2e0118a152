/*
 * Gives a test double fixed answers to inherit, so that it overrides just what it needs. Nothing
 * is stored here, so no call changes what a later one returns; a test that needs slots to agree,
 * such as linking and then being linked, has to override them together.
 */
#pragma once

#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

// The abstract slots of an animation instance answered as an instance without states, machines or a
// skeleton would answer them, so that a test's stand-in writes only the slots its test is about. Base is
// vyk::AnimationInst or an interface derived from it.
template <class Base>
class NeutralAnimationInst : public Base {
public:
    int32_t FindState(const vyk::Symbol&) override { return -2; }
    // An empty string rather than null, so the result can be compared or printed directly.
    const char* GetStateName(int32_t) override { return ""; }
    int32_t RequestHandle(vyk::ExternalAnim*, vyk::AnimOwner*, int32_t) override { return 0; }
    int32_t RequestState(int32_t, vyk::AnimOwner*, int32_t) override { return 0; }
    int32_t RequestHandleQuiet(vyk::ExternalAnim*, vyk::AnimOwner*, int32_t) override { return 0; }
    int32_t RequestStateQuiet(int32_t, vyk::AnimOwner*, int32_t) override { return 0; }
    // Neither the float nor the motion is written, so both keep what the caller put there.
    uint32_t Advance(float&, vyk::AnimMotion*, vyk::AnimOwner*) override { return 0; }
    void SetWorldMatrix(const vyk::Matrix*) override {}
    int32_t SetWorldMatrixAndReset(const vyk::Matrix&) override { return 0; }
    vyk::Matrix* GetBoneMatrices() override { return nullptr; }
    // The identity for any key, with no lookup; out must not be null.
    void GetBoneMatrix(vyk::BoneKey, vyk::Matrix* out) override { out->SetIdentity(); }
    // The four attribute getters return false and leave the caller's floats as they were.
    bool GetGroup0Attributes(uint32_t, float*) override { return false; }
    bool GetGroup3Attributes(uint32_t, float*) override { return false; }
    bool GetGroup2Attributes(uint32_t, float*) override { return false; }
    bool GetGroup1Attributes(uint32_t, float*) override { return false; }
    void GetBoneTransform(vyk::BoneKey, vyk::Vec3* translation, vyk::Vec3* rotation, vyk::Vec3* scale) override
    {
        // No offset, no turn and a scale of one agree with the identity from GetBoneMatrix; a zero
        // scale would collapse whatever is transformed by it.
        translation->Zero();
        rotation->Zero();
        scale->Set(1.0f, 1.0f, 1.0f);
    }
    void GetBonePivot(vyk::BoneKey, vyk::Vec3* out) override { out->Zero(); }
    float GetChannelValue(uint32_t) override { return 0.0f; }
    void Rebuild(const char*) override {}
    // The id is only converted to a key, not looked up, so no id is reported as missing.
    vyk::BoneKey FindBone(int32_t id) override { return vyk::BoneKeyId(vyk::BoneKey(id)); }
    bool IsLinked() override { return false; }
    // Keeps nothing of the instance passed in, so IsLinked stays false and Unlink returns null
    // afterwards.
    int32_t Link(vyk::AnimationInst*, int32_t, int32_t, const vyk::Vec3*, const vyk::Vec3*) override { return 0; }
    vyk::AnimationInst* Unlink() override { return nullptr; }
    int32_t TransformBones(const vyk::Matrix&) override { return 0; }
    void GetLinkBones(int32_t* parentId, int32_t* ownId) override { *parentId = *ownId = -1; }
    vyk::ExternalAnim* GetStateHandle(const char*) override { return nullptr; }
    void UpdateLod(const vyk::RenderDevice*) override {}
    vyk::Animation* GetAnimation() override { return nullptr; }
};
