// The init data of a plan helper: the size along x, y and z of the box around it in which the planner lays
// nodes, and their spacing. A value not above 0 takes the default.
struct planhelperIntro
{
float sizeX;
float sizeY;
float sizeZ;
float spacing;
};
