/*
 * Holds pictures as 16-bit 5-5-5 pixels in ordinary memory and copies, scales and fills them,
 * honouring colour keys. Blt and BltFast check state and rectangles, then pass on to ColorFill,
 * ScaledCopy, CopyRows or Present, which check nothing again. The flags lost, locked and dcOut
 * gate this: a Lock needs its Unlock, and a GetDC its ReleaseDC, before the surface can take part
 * in another copy. A primary surface stores no drawing; a copy to it hands the source pixels to
 * the host. Surfaces and palettes count references, and a surface holds one on its palette and one
 * on its clipper.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/device3d.h"
#include "platform/host/host.h"

namespace {

// Also the mask that strips the unused top bit from a fill colour in Blt.
constexpr uint16_t White555 = 0x7FFF;

// A rectangle lies inside a surface when it is non-empty and within its bounds.
bool Inside(const RECT& r, int width, int height) {
    // Right and bottom are exclusive, so 0, 0, 640, 480 just fits a 640 by 480 surface. Once this
    // holds, the callers can subtract edges without overflow and get a width and height of at
    // least 1.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

// Both ends of the key belong to it. The bounds are 32-bit, so a low bound above 0xFFFF matches no
// pixel; RangeOf must agree with this test, since the copies use one or the other.
bool InKey(uint16_t pixel, const DDCOLORKEY& key) {
    return pixel >= key.dwColorSpaceLowValue && pixel <= key.dwColorSpaceHighValue;
}

// Five bits for each colour: the three masks together make 0x7FFF, and bit 15 belongs to none of
// them.
DDPIXELFORMAT Format555() {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = 16;
    f.dwRBitMask = 0x7C00;
    f.dwGBitMask = 0x03E0;
    f.dwBBitMask = 0x001F;
    return f;
}

// Eight pixels at a time: both compilers we build with turn these into vector operations,
// and where there are none they stay plain arithmetic.
using Pixels8 = uint16_t __attribute__((vector_size(16)));
constexpr int Lanes = 8;

Pixels8 Splat(uint16_t value) {
    return Pixels8{value, value, value, value, value, value, value, value};
}

// A colour key as one unsigned test: a pixel p is in it when (p - low) <= span, 16-bit.
struct KeyRange {
    bool any;  // false when no pixel value can be in the key
    uint16_t low;
    uint16_t span;
};

// Cuts a 32-bit key down to 16-bit pixels without changing which pixels match. Low 0x7C00 with
// high 0xFFFFFFFF becomes low 0x7C00, span 0x83FF. Reversed bounds, or a low bound no pixel
// reaches, give any = false, and callers then copy without a key.
KeyRange RangeOf(const DDCOLORKEY& key) {
    if (key.dwColorSpaceLowValue > key.dwColorSpaceHighValue || key.dwColorSpaceLowValue > 0xFFFF) {
        return KeyRange{false, 0, 0};
    }
    const uint32_t high = std::min<uint32_t>(key.dwColorSpaceHighValue, 0xFFFF);
    return KeyRange{true, static_cast<uint16_t>(key.dwColorSpaceLowValue),
                    static_cast<uint16_t>(high - key.dwColorSpaceLowValue)};
}

// Copies w pixels left to right, leaving the target where the source pixel is in the key.
// Reads run ahead of writes, so to may lie before from in the same row, never after it.
// BlackKey: the key is the single value 0, every surface's key, tested by one comparison.
template <bool BlackKey>
void KeyedRowOf(uint16_t* to, const uint16_t* from, int w, const KeyRange& key) {
    int j = 0;
    const Pixels8 low = Splat(key.low);
    const Pixels8 span = Splat(key.span);
    const Pixels8 zero = Splat(0);
    for (; j + Lanes <= w; j += Lanes) {
        Pixels8 source;
        Pixels8 target;
        // Copied in and out with memcpy because a row may start at any pixel, not on a 16-byte
        // boundary. The source lanes must be loaded before the store below, which may overwrite
        // them when the rows overlap.
        std::memcpy(&source, from + j, sizeof source);
        std::memcpy(&target, to + j, sizeof target);
        Pixels8 keyed;
        if constexpr (BlackKey) {
            keyed = reinterpret_cast<Pixels8>(source == zero);
        } else {
            // Lanes wrap at 16 bits: for the key 5 .. 8 (span 3), pixel 4 gives 65535 and is
            // outside, pixel 7 gives 2 and is inside. A comparison yields all ones or all zeros in
            // each lane, which makes it usable as a mask.
            keyed = reinterpret_cast<Pixels8>((source - low) <= span);
        }
        // Keyed lanes get their old target value back, so the store writes all eight pixels but
        // changes only the unkeyed ones.
        target = (target & keyed) | (source & ~keyed);
        std::memcpy(to + j, &target, sizeof target);
    }
    for (; j < w; ++j) {
        const uint16_t pixel = from[j];
        // The subtraction is done in int, so the cast back to 16 bits is needed: without it a
        // pixel below low would be negative, pass as within the span and be skipped.
        if (static_cast<uint16_t>(pixel - key.low) > key.span) to[j] = pixel;
    }
}

void KeyedRow(uint16_t* to, const uint16_t* from, int w, const KeyRange& key) {
    if (key.low == 0 && key.span == 0) {
        KeyedRowOf<true>(to, from, w, key);
    } else {
        KeyedRowOf<false>(to, from, w, key);
    }
}

void FillRow(uint16_t* to, std::size_t count, uint16_t value) {
    // 0x0000 qualifies, for instance, while white 0x7FFF has the bytes 0x7F and 0xFF and takes the
    // vector loop below.
    if ((value & 0xFF) == (value >> 8)) {
        // Both bytes alike (black above all): the library's byte fill is the fastest.
        std::memset(to, value & 0xFF, count * sizeof(uint16_t));
        return;
    }
    std::size_t j = 0;
    const Pixels8 all = Splat(value);
    for (; j + Lanes <= count; j += Lanes) std::memcpy(to + j, &all, sizeof all);
    for (; j < count; ++j) to[j] = value;
}

// One scaled row: destination pixel j reads source column columns[j].
template <bool Keyed>
void ScaledRow(uint16_t* to, const uint16_t* from, int dw, const int* columns, const KeyRange& key) {
    for (int j = 0; j < dw; ++j) {
        const uint16_t pixel = from[columns[j]];
        if (!Keyed || static_cast<uint16_t>(pixel - key.low) > key.span) to[j] = pixel;
    }
}

// Scaled rows up to this wide read their source columns from a table made once per copy.
constexpr int ColumnTableSize = 1024;

}  // namespace

// A width or height of zero or less allocates no pixels, and Lock and GetDC then refuse. New
// pixels start as 0. The pitch counts pixels, at least 8 more than the width: width 10 gives 24,
// width 640 gives 648.
Surface::Surface(int w, int h) : format(Format555()) {
    if (w > 0 && h > 0) {
        width = w;
        height = h;
        // Rows padded past the width, as display memory often is, so that code stepping rows
        // by the width instead of the pitch shows its fault at once.
        pitch = ((w + 7) & ~7) + 8;
        pixels = new uint16_t[static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h)]();
    }
}

// Gives back the references taken by SetPalette and SetClipper.
Surface::~Surface() {
    if (palette != nullptr) palette->Release();
    if (clipper != nullptr) clipper->Release();
    delete[] pixels;
}

// A key that no pixel can match makes this a plain move, with a negative count taken as 0. With a
// usable key, the overlap rule of KeyedRowOf applies to the caller's rows.
void _copykeyedrow(uint16_t* to, const uint16_t* from, int count, const DDCOLORKEY& key) {
    const KeyRange range = RangeOf(key);
    if (!range.any) {
        std::memmove(to, from, static_cast<std::size_t>(count > 0 ? count : 0) * sizeof(uint16_t));
        return;
    }
    KeyedRow(to, from, count, range);
}

// Lost is reported ahead of busy. Both ends of a copy go through this, so a source that is locked
// or has its device context out stops the copy too.
HRESULT Surface::CheckUsable() const {
    if (lost) return DDERR_SURFACELOST;
    if (locked || dcOut) return DDERR_SURFACEBUSY;
    return DD_OK;
}

// Expects both rectangles to lie inside their surfaces. A key flag counts only when that key has
// been set: the source key skips source pixels in it, the destination key lets writes through only
// onto pixels in it.
void Surface::CopyRows(int32_t x, int32_t y, Surface* src, const RECT& s, uint32_t flags) {
    const int w = s.right - s.left;
    const int h = s.bottom - s.top;
    const bool srcKeyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0 && src->hasSrcKey;
    const bool destKeyed = (flags & DDBLTFAST_DESTCOLORKEY) != 0 && hasDestKey;
    // Copying within one surface: walk rows and columns so that no source pixel is
    // overwritten before it is read.
    const bool upward = src == this && y > s.top;
    // Matters only within one row: moving columns 0 .. 9 to 2 .. 11 left to right would overwrite
    // column 2 before it is read. With different rows the upward walk is enough.
    const bool leftward = src == this && y == s.top && x > s.left;
    const KeyRange key = srcKeyed ? RangeOf(src->srcKey) : KeyRange{false, 0, 0};
    for (int i = 0; i < h; ++i) {
        const int row = upward ? h - 1 - i : i;
        const uint16_t* from = &src->At(s.left, s.top + row);
        uint16_t* to = &At(x, y + row);
        if (!destKeyed && !key.any) {
            std::memmove(to, from, static_cast<std::size_t>(w) * sizeof(uint16_t));
            continue;
        }
        // KeyedRow runs left to right, so a leftward walk falls through to the pixel loop below,
        // as does a destination key, which KeyedRow does not know.
        if (!destKeyed && !leftward) {
            KeyedRow(to, from, w, key);
            continue;
        }
        for (int j = 0; j < w; ++j) {
            const int col = leftward ? w - 1 - j : j;
            const uint16_t pixel = from[col];
            if (srcKeyed && InKey(pixel, src->srcKey)) continue;
            if (destKeyed && !InKey(to[col], destKey)) continue;
            to[col] = pixel;
        }
    }
}

HRESULT Surface::BltFast(int32_t x, int32_t y, Surface* src, const RECT* srcRect, uint32_t flags) {
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT r = CheckUsable(); r != DD_OK) return r;
    // A copy within one surface was already checked above.
    if (src != this) {
        if (HRESULT r = src->CheckUsable(); r != DD_OK) return r;
    }
    const RECT s = srcRect != nullptr ? *srcRect : RECT{0, 0, src->width, src->height};
    if (!Inside(s, src->width, src->height)) return DDERR_INVALIDRECT;
    // Summed in 64 bits, so an x or y near the int32_t limit cannot wrap round and pass the bounds
    // check.
    const int64_t right = static_cast<int64_t>(x) + (s.right - s.left);
    const int64_t bottom = static_cast<int64_t>(y) + (s.bottom - s.top);
    if (x < 0 || y < 0 || right > width || bottom > height) return DDERR_INVALIDRECT;
    CopyRows(x, y, src, s, flags);
    return DD_OK;
}

HRESULT Surface::ColorFill(const RECT& d, uint16_t value) {
    const int w = d.right - d.left;
    if (w == width && pitch > width && d.top == 0 && d.bottom == height) {
        // The whole surface: one run over every row, padding included (nothing reads it).
        FillRow(pixels, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height), value);
        return DD_OK;
    }
    // A part fill goes row by row, since one run would spill over the pixels left and right of the
    // rectangle.
    for (int y = d.top; y < d.bottom; ++y) FillRow(&At(d.left, y), static_cast<std::size_t>(w), value);
    return DD_OK;
}

HRESULT Surface::ScaledCopy(const RECT& d, Surface* src, const RECT& s, uint32_t flags) {
    const int dw = d.right - d.left;
    const int dh = d.bottom - d.top;
    const int sw = s.right - s.left;
    const int sh = s.bottom - s.top;
    const bool srcKeyed = (flags & DDBLT_KEYSRC) != 0 && src->hasSrcKey;
    const bool destKeyed = (flags & DDBLT_KEYDEST) != 0 && hasDestKey;
    // Equal sizes need no scaling, and CopyRows also handles overlap within one surface. The Blt
    // key flags are translated to their BltFast counterparts, which CopyRows tests.
    if (dw == sw && dh == sh) {
        CopyRows(d.left, d.top, src, s,
                 (srcKeyed ? DDBLTFAST_SRCCOLORKEY : 0) | (destKeyed ? DDBLTFAST_DESTCOLORKEY : 0));
        return DD_OK;
    }
    if (dw == sw && src != this) {
        // Only the rows are scaled: each destination row is one source row, copied whole.
        int sy = s.top;
        int errY = 0;
        for (int i = 0; i < dh; ++i) {
            const RECT row{s.left, sy, s.right, sy + 1};
            CopyRows(d.left, d.top + i, src, row,
                     (srcKeyed ? DDBLTFAST_SRCCOLORKEY : 0) | (destKeyed ? DDBLTFAST_DESTCOLORKEY : 0));
            // The same remainder stepping as for columns below: 3 source rows onto 2 give rows 0
            // and 1.
            sy += sh / dh;
            errY += sh % dh;
            if (errY >= dh) {
                errY -= dh;
                ++sy;
            }
        }
        return DD_OK;
    }
    // Nearest pixel: destination column i reads source column left + i * sw / dw, stepped
    // as a whole part and a remainder so no product can overflow.
    const int stepX = sw / dw;
    const int restX = sw % dw;
    const KeyRange key = srcKeyed ? RangeOf(src->srcKey) : KeyRange{false, 0, 0};
    // The table serves every row of the copy. Wider targets, a destination key and copies within
    // one surface step through the columns pixel by pixel instead.
    const bool tabled = !destKeyed && src != this && dw <= ColumnTableSize;
    int columns[ColumnTableSize];
    if (tabled) {
        int sx = s.left;
        int errX = 0;
        for (int j = 0; j < dw; ++j) {
            columns[j] = sx;
            sx += stepX;
            errX += restX;
            if (errX >= dw) {
                errX -= dw;
                ++sx;
            }
        }
    }
    int sy = s.top;
    int errY = 0;
    for (int i = 0; i < dh; ++i) {
        // Column 0, because both sx and the table already include s.left.
        const uint16_t* from = &src->At(0, sy);
        uint16_t* to = &At(d.left, d.top + i);
        if (tabled) {
            // Tests any rather than srcKeyed, so a key that matches no pixel takes the unkeyed
            // row.
            if (key.any) {
                ScaledRow<true>(to, from, dw, columns, key);
            } else {
                ScaledRow<false>(to, from, dw, columns, key);
            }
        } else {
            int sx = s.left;
            int errX = 0;
            for (int j = 0; j < dw; ++j) {
                const uint16_t pixel = from[sx];
                if (!(srcKeyed && InKey(pixel, src->srcKey)) && !(destKeyed && !InKey(to[j], destKey))) {
                    to[j] = pixel;
                }
                sx += stepX;
                errX += restX;
                if (errX >= dw) {
                    errX -= dw;
                    ++sx;
                }
            }
        }
        sy += sh / dh;
        errY += sh % dh;
        if (errY >= dh) {
            errY -= dh;
            ++sy;
        }
    }
    return DD_OK;
}

// Passes the pitch in pixels, unlike the byte pitch that GetSurfaceDesc reports. The picture keeps
// its source size here; Blt's destination rectangle is not used.
HRESULT Surface::Present(Surface* src, const RECT& s) {
    TheHost().Present(&src->At(s.left, s.top), s.right - s.left, s.bottom - s.top, src->pitch);
    return DD_OK;
}

// A null rectangle means the whole surface. With both effect flags set, the colour fill wins.
// Sizes may differ, in which case ScaledCopy stretches or shrinks.
HRESULT Surface::Blt(const RECT* dstRect, Surface* src, const RECT* srcRect, uint32_t flags, DDBLTFX* fx) {
    if (HRESULT r = CheckUsable(); r != DD_OK) return r;
    if ((flags & (DDBLT_COLORFILL | DDBLT_ROP)) != 0) {
        if (fx == nullptr) return DDERR_INVALIDPARAMS;
        const RECT d = dstRect != nullptr ? *dstRect : RECT{0, 0, width, height};
        if (primary) return DD_OK;  // the window is only ever drawn by presenting a frame
        if (!Inside(d, width, height)) return DDERR_INVALIDRECT;
        if ((flags & DDBLT_COLORFILL) != 0) {
            // The fill colour is a pixel value; the top bit of a 5-5-5 pixel is unused, so
            // the 24-bit white 0xFFFFFF fills with 0x7FFF.
            return ColorFill(d, static_cast<uint16_t>(fx->dwFillColor & White555));
        }
        switch (fx->dwROP) {
            case 0:  // a zeroed effect record: every pixel becomes 0
            case BLACKNESS:
                return ColorFill(d, 0);
            case WHITENESS:
                return ColorFill(d, White555);
            // Leaves the switch and goes on as an ordinary copy, which needs a source.
            case SRCCOPY:
                break;
            default:
                return DDERR_NORASTEROPHW;
        }
        if (src == nullptr) return DDERR_INVALIDPARAMS;
    }
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    if (src != this) {
        if (HRESULT r = src->CheckUsable(); r != DD_OK) return r;
    }
    const RECT s = srcRect != nullptr ? *srcRect : RECT{0, 0, src->width, src->height};
    if (!Inside(s, src->width, src->height)) return DDERR_INVALIDRECT;
    if (primary) return Present(src, s);
    const RECT d = dstRect != nullptr ? *dstRect : RECT{0, 0, width, height};
    if (!Inside(d, width, height)) return DDERR_INVALIDRECT;
    return ScaledCopy(d, src, s, flags);
}

HRESULT Surface::Lock(const RECT* rect, DDSURFACEDESC* desc, uint32_t, void*) {
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    if (HRESULT r = CheckUsable(); r != DD_OK) return r;
    if (primary || pixels == nullptr) return DDERR_CANTLOCKSURFACE;
    const RECT r = rect != nullptr ? *rect : RECT{0, 0, width, height};
    if (!Inside(r, width, height)) return DDERR_INVALIDRECT;
    // Must come before lpSurface is set: it rewrites the whole record and points lpSurface at the
    // first pixel of the surface, not of the rectangle.
    GetSurfaceDesc(desc);
    desc->lpSurface = &At(r.left, r.top);
    locked = true;
    return DD_OK;
}

// Ends the one lock there can be, whatever pointer is given. It works on a lost surface too.
HRESULT Surface::Unlock(void*) {
    if (!locked) return DDERR_NOTLOCKED;
    locked = false;
    return DD_OK;
}

// A null key switches that kind of keying off but leaves the old value stored. DDCKEY_COLORSPACE
// is accepted and makes no difference, as each key is kept as a range.
HRESULT Surface::SetColorKey(uint32_t flags, DDCOLORKEY* key) {
    if (lost) return DDERR_SURFACELOST;
    const uint32_t kind = flags & ~DDCKEY_COLORSPACE;
    if (kind == DDCKEY_SRCBLT) {
        hasSrcKey = key != nullptr;
        if (key != nullptr) srcKey = *key;
    } else if (kind == DDCKEY_DESTBLT) {
        hasDestKey = key != nullptr;
        if (key != nullptr) destKey = *key;
    } else {
        return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
}

HRESULT Surface::GetColorKey(uint32_t flags, DDCOLORKEY* key) {
    if (key == nullptr) return DDERR_INVALIDPARAMS;
    if (flags == DDCKEY_SRCBLT) {
        if (!hasSrcKey) return DDERR_NOCOLORKEY;
        *key = srcKey;
    } else if (flags == DDCKEY_DESTBLT) {
        if (!hasDestKey) return DDERR_NOCOLORKEY;
        *key = destKey;
    } else {
        return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    // Comes before CheckUsable, which would report a second request as merely busy.
    if (dcOut) return DDERR_DCALREADYCREATED;
    if (HRESULT r = CheckUsable(); r != DD_OK) return r;
    if (pixels == nullptr) return DDERR_CANTCREATEDC;
    // The handle points into the surface itself, so it is good only as long as the surface lives.
    dc.surface = this;
    dcOut = true;
    *out = &dc;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC given) {
    if (!dcOut || given != &dc) return DDERR_NODC;
    dcOut = false;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    // The caller's dwSize is saved across the clearing and put back. Callers stepping rows through
    // lPitch need bytes: a pitch of 648 pixels is reported as 1296.
    const uint32_t size = desc->dwSize;
    *desc = DDSURFACEDESC{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<uint32_t>(width);
    desc->dwHeight = static_cast<uint32_t>(height);
    desc->lPitch = pitch * static_cast<int32_t>(sizeof(uint16_t));
    desc->lpSurface = pixels;
    desc->ddckCKSrcBlt = srcKey;
    desc->ddckCKDestBlt = destKey;
    desc->ddpfPixelFormat = format;
    desc->ddsCaps.dwCaps = caps;
    return DD_OK;
}

HRESULT Surface::SetPalette(DirectDrawPalette* value) {
    if (lost) return DDERR_SURFACELOST;
    // Adding before releasing keeps the palette alive when the same one is set again: a count of 1
    // goes to 2 and back to 1, not to 0.
    if (value != nullptr) value->AddRef();
    if (palette != nullptr) palette->Release();
    palette = value;
    return DD_OK;
}

HRESULT Surface::SetClipper(DirectDrawClipper* value) {
    if (value != nullptr) value->AddRef();
    if (clipper != nullptr) clipper->Release();
    clipper = value;
    return DD_OK;
}

HRESULT Surface::IsLost() {
    return lost ? DDERR_SURFACELOST : DD_OK;
}

// Only clears the flag; the pixels keep whatever they held.
HRESULT Surface::Restore() {
    lost = false;
    return DD_OK;
}

// The caller receives a reference of its own and must release it. Without an owner, *object is set
// to null.
HRESULT Surface::GetDDInterface(DirectDraw** object) {
    if (object == nullptr) return DDERR_INVALIDPARAMS;
    *object = owner;
    if (owner == nullptr) return DDERR_NOTFOUND;
    owner->AddRef();
    return DD_OK;
}

ULONG Surface::AddRef() {
    return ++references;
}

// A count already at 0 stays there instead of wrapping. The result is kept in a local because no
// member may be read after the delete; an object without deleteOnRelease outlives its last
// reference.
ULONG Surface::Release() {
    if (references == 0) return 0;
    const ULONG left = --references;
    if (left == 0 && deleteOnRelease) delete this;
    return left;
}

// The given array must hold EntryCount() entries; with null, the entries stay zero.
DirectDrawPalette::DirectDrawPalette(uint32_t c, const PALETTEENTRY* given) : caps(c), entries{} {
    if (given != nullptr) {
        for (int i = 0; i < EntryCount(); ++i) entries[i] = given[i];
    }
}

HRESULT DirectDrawPalette::GetEntries(uint32_t, uint32_t base, uint32_t count, PALETTEENTRY* out) const {
    const uint32_t total = static_cast<uint32_t>(EntryCount());
    // Subtracting after base is known not to exceed total avoids the wrap that base + count could
    // have. With 16 entries, base 10 allows a count up to 6, and base 16 only 0.
    if (out == nullptr || base > total || count > total - base) return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < count; ++i) out[i] = entries[base + i];
    return DD_OK;
}

ULONG DirectDrawPalette::AddRef() {
    return ++references;
}

ULONG DirectDrawPalette::Release() {
    if (references == 0) return 0;
    const ULONG left = --references;
    if (left == 0 && deleteOnRelease) delete this;
    return left;
}
