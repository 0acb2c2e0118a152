// The init data of an AI creature: a non-zero startActive puts the creature's mind on alert from the
// start, at a priority above its events; voiceNumber numbers its voice sounds.
struct toplevelaiIntro
{
int32 startActive;
int32 voiceNumber;
};
