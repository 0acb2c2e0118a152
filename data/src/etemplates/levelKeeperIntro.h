// The level settings of a region's level keeper: view, fog, colours, shadows, update rates and blend rates.
struct LevelFog
{
int32 fogEnable;
float mode;
float start; // default=100
float end; // default=2000
float density;
float red;
float green;
float blue;
};
struct LevelSkyFog
{
int32 skyFogEnable;
int32 mode;
float lowerAngle;
float upperAngle;
float value;
float red;
float green;
float blue;
};
struct LevelUpdateRate
{
int32 mode;
float nearScale;
float farScale;
};
struct LevelDetail
{
int32 farClip;
LevelFog fog;
LevelSkyFog skyFog;
LevelUpdateRate updateRate;
};
struct LevelKeeperIntro
{
int32 farClip; // default=6000
float fieldOfView; // default=60
float updateRateDistance;
float soundRange;
float shadowLength;
float shadowLightOffsetX;
float shadowLightOffsetY;
float shadowLightOffsetZ;
float shadowCullDistance;
float shadowLodDistance;
float reserved40;
LevelFog fog;
LevelSkyFog skyFog;
float backgroundRed;
float backgroundGreen;
float backgroundBlue; // default=64
float wireframeRed; // default=255
float wireframeGreen;
float wireframeBlue;
int32 reserved132;
int32 reserved136;
LevelUpdateRate updateRate;
LevelDetail level2;
LevelDetail level3;
LevelDetail level4;
float blendNearFog; // default=500
float blendFarFog; // default=500
float blendColor; // default=0.5
float blendClip; // default=1000
};
