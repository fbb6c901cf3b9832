#include "platform/bitmap.h"

void BmpImage::Pixel(int32_t, int32_t, uint8_t rgb[3]) const { rgb[0] = rgb[1] = rgb[2] = 0; }
uint16_t BmpImage::Pixel555(int32_t, int32_t) const { return 0; }
bool _readbmp(const uint8_t*, std::size_t, BmpImage&) { return false; }
void _bitblt(HDC, int32_t, int32_t, const BmpImage&) {}
HRESULT _loadbitmap(Surface*, int, int, int) { return DD_OK; }
