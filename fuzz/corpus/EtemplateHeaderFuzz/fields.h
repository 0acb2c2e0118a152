struct S
{
int32 hit_points; // desc=Hit_points default=100
float speed ;
char *name; // default=Bob resourcetype=sound
};
