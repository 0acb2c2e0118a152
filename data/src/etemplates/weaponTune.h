// The class data of the weapon creatures "weapon": the weapon class that hits report (word 0), the kind
// its holder draws it by (word 1: 1 melee, 2 ranged), the condition of a new weapon (word 2), which the
// blows it blocks wear down and the HUD shows worn below 30 %, for a ranged weapon its aim mode (1: its holder
// tracks the target, offset by the three aim angles in degrees) and the bone its missiles leave from (words 3
// to 7), words kept for the weapon's other uses, and from
// word 17 the seven pairs the melee code reads when this weapon (or, for "hands", a bare hand) blocks a blow
// of weapon class 0 to 6: the sound and the effect it plays, or none. Four bytes each, without padding.
struct WeaponTune
{
int32 weaponClass;
int32 kind;
float maxCondition;
int32 aimMode;
float aimAngle0;
float aimAngle1;
float aimAngle2;
int32 spawnBone;
int32 reserved8;
int32 reserved9;
int32 reserved10;
int32 reserved11;
int32 reserved12;
int32 reserved13;
int32 reserved14;
int32 reserved15;
int32 reserved16;
char* block0Sound;
char* block0Effect;
char* block1Sound;
char* block1Effect;
char* block2Sound;
char* block2Effect;
char* block3Sound;
char* block3Effect;
char* block4Sound;
char* block4Effect;
char* block5Sound;
char* block5Effect;
char* block6Sound;
char* block6Effect;
};
