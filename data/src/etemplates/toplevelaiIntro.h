// The init data of an AI creature: a non-zero startActive puts the creature's mind on alert from the
// start, at a priority above its events.
struct toplevelaiIntro
{
int32 startActive;
};
