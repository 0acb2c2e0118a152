// The class data of the pushable blocks "pushable": the size of the grid cell a push or pull moves the
// block by, the flag the player keeps while it holds the block, whether the target test places the player,
// the collision mask a move is checked against, and the target test. Four bytes each, without padding.
struct PushableTargetTest
{
int32 flag0;
int32 flag1;
int32 flag2;
int32 flag3;
int32 flag4;
int32 flag5;
int32 flag6;
int32 flag7;
int32 flag8;
int32 flag9;
int32 flag10;
int32 flag11;
int32 flag12;
int32 flag13;
int32 flag14;
int32 flag15;
float facingAngle;
float facingViewerAngle;
float viewerConeAngle;
float maxDistance;
float horizontalTolerance;
float longitudinalTolerance;
float lateralTolerance;
float heightBand;
float eyeHeight;
};
struct PushableTune
{
float cellSize;
int32 flag;
int32 usesTargetTest;
int32 moveMask;
PushableTargetTest targetTest;
};
