// The class data of the missiles "missile": the seconds a missile flies or lies before it goes, and whether
// it sticks in the creatures it strikes (nonzero). Four bytes each, without padding.
struct MissileTune
{
float life;
int32 sticks;
};
