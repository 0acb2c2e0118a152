// The defaults of the class "levelkeeper": view, sound range, the scheduler's words, shadows and the
// update-rate block used when a level has none.
struct LevelKeeperUpdateRate
{
int32 mode;
float nearScale;
float farScale;
};
struct LevelKeeperTune
{
int32 farClip; // default=5000
float fieldOfView; // default=55
float updateRateDistance; // default=1500
float soundRange; // default=3000
float minNearDistance; // default=200
float updateRateHz; // default=15
float shadowLength; // default=80
float shadowLightOffsetX;
float shadowLightOffsetY; // default=200
float shadowLightOffsetZ; // default=800
float shadowCullDistance; // default=180
float shadowLodDistance; // default=120
float reserved48;
LevelKeeperUpdateRate updateRate;
};
