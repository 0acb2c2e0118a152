// The class data of the doors "door": whether the leaf swings counter-clockwise about its hinge (non-zero)
// or clockwise, which also picks the opener's "_ccw" or "_cw" animations. Four bytes, without padding.
struct DoorTune
{
int32 counterClockwise;
};
