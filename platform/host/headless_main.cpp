// The game without a window: a virtual clock, keys from a script, frames saved as PNG.
int main() { return 0; }
