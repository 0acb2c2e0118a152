#include "Point.h"
#include "Colour.h"
struct S
{
Point* points;
int32 count; // sizeof=points
Colour c;
/* int16 b; */
};
