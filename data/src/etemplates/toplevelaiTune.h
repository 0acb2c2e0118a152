// The class data of the AI creatures' top level "toplevelai": the health first, the weapon description
// (the primary weapon, which alone may be dropped at death, the secondary, the extras and the hand bone a
// drawn weapon is held at), the shadow description and the word that forbids charming the creature.
// The fields follow each other without padding, four bytes each, in the order the game reads them.
struct TopLevelAIExtraWeapon
{
char* weaponClass;
int32 attach;
int32 spare;
};
struct TopLevelAIWeapons
{
char* primaryClass;
int32 primaryAttach;
int32 primaryDroppable;
char* secondaryClass;
int32 secondaryAttach;
TopLevelAIExtraWeapon* extraWeapons;
int32 extraCount; // sizeof=extraWeapons
int32 handAttach;
};
struct TopLevelAIShadow
{
int32 kind;
float maxDistance;
float fadeStart;
float maxSlope;
};
struct TopLevelAITune
{
float health;
TopLevelAIWeapons weapons;
TopLevelAIShadow shadow;
int32 noCharm;
};
