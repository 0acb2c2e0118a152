// The class data of the interactables "interactable": the name its interaction sequences are found by
// ("interact::<name>", "interact_locked::<name>" while locked), the flag the user keeps, whether it starts
// locked, whether the target test places the user, and the target test. Four bytes each, without padding.
struct InteractableTargetTest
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
struct InteractableTune
{
char* name;
int32 flag;
int32 startsLocked;
int32 usesTargetTest;
InteractableTargetTest targetTest;
};
