// The init data of a placed player: the level it starts in (at the level's "auto_start" checkpoint) and
// the level a restored game starts in.
struct malrekIntro
{
char* levelName;
char* restoreLevelName;
};
