#pragma once

namespace vyk {

class Matrix;

// The entity an animation instance moves. A linked instance whose step has used up its time hands its
// root joint's world matrix to its owner, which takes it as the entity's new transform.
class AnimOwner {
public:
    virtual void SetTransformFromAnimation(const Matrix& world) = 0;

protected:
    ~AnimOwner() = default;
};

} // namespace vyk
