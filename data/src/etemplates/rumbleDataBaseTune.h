// The class data of the data-only class "rumbleDataBase": the pad's named rumble effects, each with its
// length in seconds (0: until it is stopped) and two words for a platform's own effect, which the PC does
// not read. The fields follow each other without padding, four bytes each.
struct RumbleEffectRecord
{
char* name;
float length;
int32 platformWord0;
int32 platformWord1;
};
struct RumbleDataBaseTune
{
RumbleEffectRecord* effects;
int32 effectCount; // sizeof=effects
};
