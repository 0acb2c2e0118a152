// The class data of the data-only class "gamekeeper": the game's levels, the layout of the captions and
// the blocked-attack hint. A level names its regions, its player model and bigfile, and its checkpoints
// in their order along the level. The fields follow each other without padding, four bytes each.
struct GameKeeperRegion
{
char* name;
};
struct GameKeeperCheckpoint
{
char* region;
char* checkpoint;
float order;
int32 percent;
};
struct GameKeeperLevel
{
char* name;
char* nameKey;
char* alias;
char* playerModel;
char* bigFile;
char* compareName;
int32 noScreenCut;
int32 hudOff;
GameKeeperRegion* regions;
int32 regionCount; // sizeof=regions
int32 checkpointCount; // sizeof=checkpoints
GameKeeperCheckpoint* checkpoints;
};
struct GameKeeperCaptions
{
char* font;
int32 maxShown;
float unused;
float startY;
float leftMargin;
float rightMargin;
float gap;
};
struct GameKeeperHint
{
char* region;
char* creature;
int32 count;
};
struct GameKeeperTune
{
GameKeeperLevel* levels;
int32 levelCount; // sizeof=levels
GameKeeperCaptions captions;
GameKeeperHint blockedAttackHint;
};
