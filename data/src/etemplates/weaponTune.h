// The class data of the weapon creatures "weapon": the weapon class that hits report (word 0), the kind
// its holder draws it by (word 1: 1 melee, 2 ranged), words kept for the weapon's other uses, and from
// word 17 the seven pairs of block words the melee code reads. Four bytes each, without padding.
struct WeaponTune
{
int32 weaponClass;
int32 kind;
int32 reserved2;
int32 reserved3;
int32 reserved4;
int32 reserved5;
int32 reserved6;
int32 reserved7;
int32 reserved8;
int32 reserved9;
int32 reserved10;
int32 reserved11;
int32 reserved12;
int32 reserved13;
int32 reserved14;
int32 reserved15;
int32 reserved16;
int32 block0First;
int32 block0Second;
int32 block1First;
int32 block1Second;
int32 block2First;
int32 block2Second;
int32 block3First;
int32 block3Second;
int32 block4First;
int32 block4Second;
int32 block5First;
int32 block5Second;
int32 block6First;
int32 block6Second;
};
