// The class data of the collectables "collectable": the collectable type (0 is untuned), the bone a feeding
// player drinks from, the whole amounts of health, lore, weapon repair and the fourth quantity it holds,
// the seconds they take to drain, and the class of its companion creature (none for empty). Four bytes
// each, without padding.
struct CollectableTune
{
int32 collectableType;
int32 bone;
float health;
float lore;
float weapon;
float other;
float drainTime;
char* companionClass;
};
