// Two plain structs, where S points to Points and carries their count.
struct Point
{
int32 x;
int16 y;
};
struct S
{
int16 tag;
Point* points;
int32 count; // sizeof=points
char* name; // resourcetype=sound
float x;
};
