// The class data of the dumb actors "dumbactor", creatures that only follow their scripts: the shadow
// description (its kind: 2 a shadow volume, 3 a model shadow; the word after the two unused ones is filled
// when the shadow is made, as are the squared distance, the fade scale and the least normal; the model
// shadow's model, reach, fading, slope, sizes, tolerances and anchor bone), the two lighting scales
// (ambient, then the lights'), the head-look bones and the head-tracking table its script turns the head by
// (four rows: a bone, its weight, 0 for an unused row, and its lower and upper angle limits in degrees). The fields follow each other without padding, four
// bytes each, in the order the game reads them.
struct DumbActorShadow
{
int32 kind;
int32 unused0;
int32 unused1;
int32 effectiveKind;
char* modelName;
float maxDistance;
float maxDistanceSq;
float fadeStart;
float fadeScale;
float scaleHeight;
float alphaHeight;
float maxSlope;
float minNormalZ;
float sizeXBase;
float sizeXFactor;
float sizeYBase;
float sizeYFactor;
float alphaTolerance;
float scaleTolerance;
float headingTolerance;
int32 anchorBone;
};
struct DumbActorHeadLook
{
int32 bone0;
int32 bone1;
int32 bone2;
int32 bone3;
};
struct DumbActorHeadEntry
{
int32 bone;
float weight;
float lowerX;
float lowerY;
float lowerZ;
float upperX;
float upperY;
float upperZ;
};
struct DumbActorTune
{
DumbActorShadow shadow;
float ambientScale;
float lightScale;
DumbActorHeadLook headLook;
DumbActorHeadEntry head0;
DumbActorHeadEntry head1;
DumbActorHeadEntry head2;
DumbActorHeadEntry head3;
};
