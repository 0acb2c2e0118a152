// Preloaded into a program (LD_PRELOAD), it keeps every shared library that the program loads until the
// program ends: unloading one does nothing. The leak checker then still sees the static data of the
// libraries that the program's own libraries unload at exit (the OpenGL driver's), so blocks that such
// data holds count as reachable, while every block that nothing holds is still reported.

extern "C" int dlclose(void*)
{
    return 0;
}
