#include "presentation/blit.h"

HRESULT _blitclipped(Surface*, int, int, Surface*, RECT, uint32_t) { return DD_OK; }
void _rotatesprite(Surface*, int, int, Surface*, RECT, int) {}
