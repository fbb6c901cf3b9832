// The game on the desktop: a real window through the SDL2 host.
int main() { return 0; }
