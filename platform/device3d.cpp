#include "platform/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

PlatformFailureHook FailureHook = nullptr;
bool Hardware3D = false;

// The formats the software device lists, in its order.
constexpr DDPIXELFORMAT MakeFormat(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b,
                                   uint32_t a) {
    return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), flags, 0, bits, r, g, b, a};
}
constexpr DDPIXELFORMAT SoftwareFormats[] = {
    MakeFormat(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0),
    MakeFormat(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0),
    MakeFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0),
    MakeFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
    MakeFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
};
const DDPIXELFORMAT* Formats = SoftwareFormats;
int FormatCount = static_cast<int>(sizeof(SoftwareFormats) / sizeof(SoftwareFormats[0]));

// Vertices farther out than this are refused: the fixed-point arithmetic below stays exact.
constexpr double CoordinateLimit = 32768.0;
constexpr int SubpixelBits = 4;
constexpr int64_t SubpixelOne = 1 << SubpixelBits;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

struct Edge {
    int64_t a;  // per sample-x step (one subpixel unit)
    int64_t b;
    int64_t c;
    int64_t threshold;  // 0 on top and left edges (owned), 1 on the others
};

// The edge from p to q of a clockwise (on screen, y downward) triangle: the inside is where
// a * x + b * y + c >= threshold.
Edge MakeEdge(int64_t px, int64_t py, int64_t qx, int64_t qy) {
    Edge e;
    e.a = py - qy;
    e.b = qx - px;
    e.c = (qy - py) * px - (qx - px) * py;
    // Top-left fill rule: an edge with the inside to its right, or a horizontal edge with the
    // inside below it, owns the samples on it; the others do not.
    const bool topLeft = e.a > 0 || (e.a == 0 && e.b > 0);
    e.threshold = topLeft ? 0 : 1;
    return e;
}

// floor(N / D) for N = n0 + dn * row, D > 0, kept as a quotient and remainder from row to row
// so that no division is needed inside the triangle.
struct BoundStepper {
    bool left;
    int64_t n0, dn, d;
    int64_t q = 0, rem = 0, dq = 0, drem = 0;
    void Start(int64_t row) {
        const int64_t n = n0 + dn * row;
        q = FloorDiv(n, d);
        rem = n - q * d;
        dq = FloorDiv(dn, d);
        drem = dn - dq * d;
    }
    void Next() {
        // Without a branch: on a slanted edge the carry comes and goes from row to row.
        rem += drem;
        const int64_t carry = rem >= d ? 1 : 0;
        q += dq + carry;
        rem -= d & -carry;
    }
};

uint32_t BlendFactor(uint32_t mode, uint32_t alpha) {
    switch (mode) {
        case D3DBLEND_ZERO:
            return 0;
        case D3DBLEND_ONE:
            return 255;
        case D3DBLEND_SRCALPHA:
            return alpha;
        case D3DBLEND_INVSRCALPHA:
            return 255 - alpha;
        default:
            return 255;
    }
}

inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t sf, uint32_t df) {
    const uint32_t v = (s * sf + d * df + 127) / 255;
    return v > 31 ? 31 : v;
}

inline uint16_t BlendPixel(uint16_t s, uint16_t d, uint32_t sf, uint32_t df) {
    const uint32_t r = Mix((s >> 10) & 31, (d >> 10) & 31, sf, df);
    const uint32_t g = Mix((s >> 5) & 31, (d >> 5) & 31, sf, df);
    const uint32_t b = Mix(s & 31, d & 31, sf, df);
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

inline uint16_t Modulate(uint16_t t, uint32_t r8, uint32_t g8, uint32_t b8) {
    const uint32_t r = (((t >> 10) & 31) * r8 + 127) / 255;
    const uint32_t g = (((t >> 5) & 31) * g8 + 127) / 255;
    const uint32_t b = ((t & 31) * b8 + 127) / 255;
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

enum BlendMode { Opaque, ConstantAlpha, General };

// For each opacity a, the blended 5-bit channel of source s over destination d at index
// s * 32 + d: (s * a + d * (255 - a) + 127) / 255. Each opacity's table is made when first used.
uint8_t OverTables[256][32 * 32];
bool OverTableMade[256];

const uint8_t* OverTable(uint32_t alpha) {
    uint8_t* table = OverTables[alpha];
    if (!OverTableMade[alpha]) {
        for (uint32_t s = 0; s < 32; ++s)
            for (uint32_t d = 0; d < 32; ++d)
                table[s * 32 + d] = static_cast<uint8_t>(Mix(s, d, alpha, 255 - alpha));
        OverTableMade[alpha] = true;
    }
    return table;
}

// Everything one triangle's spans need, fixed before the first pixel.
struct Raster {
    uint16_t* target;
    int targetPitch;
    const uint16_t* texels;
    int texPitch;
    int texWidth;
    int texHeight;
    uint32_t keyLow;
    uint32_t keyHigh;
    DDCOLORKEY key;       // the same as a key record
    uint32_t alpha;       // constant opacity (flat or uniform)
    const uint8_t* over;  // the blend table of that opacity
    uint32_t srcBlend;
    uint32_t destBlend;
    bool modulate;
    uint32_t red, green, blue;  // flat colour for modulation
    bool gouraudAlpha;
    // Texture coordinates in texels and the opacity as planes over the screen: value at
    // (0, 0) and change per pixel to the right and down.
    double uAt0, uDx, uDy, vAt0, vDx, vDy, aAt0, aDx, aDy;
    // The steps to the right in 16.16 fixed point.
    int64_t du, dv, da;
};

inline int Wrap(int64_t index, int size, bool pow2) {
    if (pow2) return static_cast<int>(index & (size - 1));
    int64_t m = index % size;
    if (m < 0) m += size;
    return static_cast<int>(m);
}

constexpr double FixedLimit = 1099511627776.0;  // 2^40: far beyond any texture, still exact

inline int64_t ToFixed(double value) {
    double scaled = value * 65536.0;
    scaled = scaled > -FixedLimit * 65536.0 ? scaled : -FixedLimit * 65536.0;  // NaN too
    scaled = scaled < FixedLimit * 65536.0 ? scaled : FixedLimit * 65536.0;
    // Rounded down: the cut toward zero, one less where that rounded a negative value up.
    const int64_t cut = static_cast<int64_t>(scaled);
    return cut - (static_cast<double>(cut) > scaled ? 1 : 0);
}

// One texel onto one target pixel.
template <bool Keyed, BlendMode Mode>
inline void Put(const Raster& r, uint16_t* out, uint16_t texel, int64_t a) {
    if constexpr (Mode == Opaque || Mode == ConstantAlpha) {
        // Key texels keep the target pixel; chosen without a branch, as keys come and go
        // all over a sprite.
        const uint32_t d = *out;
        uint32_t value = texel;
        if constexpr (Mode == ConstantAlpha) {
            const uint32_t red = r.over[((texel >> 5) & 0x3E0) | ((d >> 10) & 31)];
            const uint32_t green = r.over[(texel & 0x3E0) | ((d >> 5) & 31)];
            const uint32_t blue = r.over[((texel & 31) << 5) | (d & 31)];
            value = (red << 10) | (green << 5) | blue;
        }
        if constexpr (Keyed) {
            const bool key = static_cast<uint32_t>(texel - r.keyLow) <= r.keyHigh - r.keyLow;
            value = key ? d : value;
        }
        *out = static_cast<uint16_t>(value);
    } else {
        if constexpr (Keyed) {
            if (texel >= r.keyLow && texel <= r.keyHigh) return;
        }
        if (r.modulate) texel = Modulate(texel, r.red, r.green, r.blue);
        uint32_t alpha = r.alpha;
        if (r.gouraudAlpha) {
            const int64_t whole = a >> 16;
            alpha = static_cast<uint32_t>(whole < 0 ? 0 : (whole > 255 ? 255 : whole));
        }
        *out = BlendPixel(texel, *out, BlendFactor(r.srcBlend, alpha), BlendFactor(r.destBlend, alpha));
    }
}

// Eight pixels at a time (vector operations on both compilers we build with).
using Pixels8 = uint16_t __attribute__((vector_size(16)));

Pixels8 Splat(uint16_t value) {
    return Pixels8{value, value, value, value, value, value, value, value};
}

// A run of count texels laid over the target with the constant opacity, eight at a time,
// each channel (s * a + d * (255 - a) + 127) / 255 as the blend table has it (the division
// done as (v + 1 + (v >> 8)) >> 8, exact for every value a channel can reach).
template <bool Keyed>
void BlendRun(const Raster& r, uint16_t* out, const uint16_t* texels, int count) {
    // The key as one 16-bit test, (t - low) <= span; a key above every pixel value keys none.
    const bool anyKey = Keyed && r.keyLow <= 0xFFFF;
    const uint16_t low = static_cast<uint16_t>(anyKey ? r.keyLow : 0);
    const uint16_t span =
        static_cast<uint16_t>(anyKey ? std::min<uint32_t>(r.keyHigh, 0xFFFF) - r.keyLow : 0);
    const Pixels8 a = Splat(static_cast<uint16_t>(r.alpha));
    const Pixels8 rest = Splat(static_cast<uint16_t>(255 - r.alpha));
    const Pixels8 half = Splat(127);
    const Pixels8 one = Splat(1);
    const Pixels8 five = Splat(31);
    const Pixels8 lows = Splat(low);
    const Pixels8 spans = Splat(span);
    auto mix = [&](Pixels8 s, Pixels8 d) {
        const Pixels8 v = s * a + d * rest + half;
        return (v + one + (v >> 8)) >> 8;
    };
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        Pixels8 t;
        Pixels8 d;
        std::memcpy(&t, texels + j, sizeof t);
        std::memcpy(&d, out + j, sizeof d);
        Pixels8 value = (mix((t >> 10) & five, (d >> 10) & five) << 10) |
                        (mix((t >> 5) & five, (d >> 5) & five) << 5) | mix(t & five, d & five);
        if (anyKey) {
            const Pixels8 keyed = reinterpret_cast<Pixels8>((t - lows) <= spans);
            value = (d & keyed) | (value & ~keyed);
        }
        std::memcpy(out + j, &value, sizeof value);
    }
    for (; j < count; ++j) Put<Keyed, ConstantAlpha>(r, out + j, texels[j], 0);
}

template <bool Keyed, bool Pow2, BlendMode Mode>
void DrawSpan(const Raster& r, int y, int x0, int x1) {
    const double fx = x0;
    const double fy = y;
    int64_t u = ToFixed(r.uAt0 + r.uDx * fx + r.uDy * fy);
    int64_t v = ToFixed(r.vAt0 + r.vDx * fx + r.vDy * fy);
    const int64_t du = r.du;
    const int64_t dv = r.dv;
    int64_t a = 0;
    int64_t da = 0;
    if constexpr (Mode == General) {
        if (r.gouraudAlpha) {
            a = ToFixed(r.aAt0 + r.aDx * fx + r.aDy * fy);
            da = r.da;
        }
    }
    uint16_t* out = r.target + static_cast<std::ptrdiff_t>(y) * r.targetPitch;
    if (dv == 0 && !(Mode == General && r.gouraudAlpha)) {
        // The whole span reads one texture row (the usual upright quad).
        const uint16_t* row =
            r.texels + static_cast<std::ptrdiff_t>(Wrap(v >> 16, r.texHeight, Pow2)) * r.texPitch;
        const int width = r.texWidth;
        if constexpr (Mode == Opaque || Mode == ConstantAlpha) {
            // One texel a pixel without wrapping: a run of the texture row laid down whole.
            const int first = Wrap(u >> 16, width, Pow2);
            const int count = x1 - x0 + 1;
            if (du == 65536 && r.texPitch != 0 && count <= width - first) {
                if constexpr (Mode == ConstantAlpha) {
                    BlendRun<Keyed>(r, out + x0, row + first, count);
                } else if constexpr (Keyed) {
                    _copykeyedrow(out + x0, row + first, count, r.key);
                } else {
                    std::memcpy(out + x0, row + first, static_cast<std::size_t>(count) * sizeof(uint16_t));
                }
                return;
            }
        }
        for (int x = x0; x <= x1; ++x, u += du)
            Put<Keyed, Mode>(r, out + x, row[Wrap(u >> 16, width, Pow2)], 0);
        return;
    }
    if constexpr (Mode == ConstantAlpha) {
        // A turned or scaled quad: the texels it steps over are gathered a stretch at a time and
        // laid over the target eight at a time, as an upright run is.
        constexpr int Stretch = 64;
        uint16_t texels[Stretch];
        for (int x = x0; x <= x1;) {
            const int count = std::min(Stretch, x1 - x + 1);
            for (int i = 0; i < count; ++i, u += du, v += dv) {
                const int tx = Wrap(u >> 16, r.texWidth, Pow2);
                const int ty = Wrap(v >> 16, r.texHeight, Pow2);
                texels[i] = r.texels[static_cast<std::ptrdiff_t>(ty) * r.texPitch + tx];
            }
            BlendRun<Keyed>(r, out + x, texels, count);
            x += count;
        }
        return;
    }
    for (int x = x0; x <= x1; ++x, u += du, v += dv, a += da) {
        const int tx = Wrap(u >> 16, r.texWidth, Pow2);
        const int ty = Wrap(v >> 16, r.texHeight, Pow2);
        Put<Keyed, Mode>(r, out + x, r.texels[static_cast<std::ptrdiff_t>(ty) * r.texPitch + tx], a);
    }
}

using SpanFunction = void (*)(const Raster&, int, int, int);

template <bool Keyed, bool Pow2>
SpanFunction PickMode(BlendMode mode) {
    switch (mode) {
        case Opaque:
            return DrawSpan<Keyed, Pow2, Opaque>;
        case ConstantAlpha:
            return DrawSpan<Keyed, Pow2, ConstantAlpha>;
        default:
            return DrawSpan<Keyed, Pow2, General>;
    }
}

SpanFunction PickSpan(bool keyed, bool pow2, BlendMode mode) {
    if (keyed) return pow2 ? PickMode<true, true>(mode) : PickMode<true, false>(mode);
    return pow2 ? PickMode<false, true>(mode) : PickMode<false, false>(mode);
}

bool IsPow2(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// The plain route: every pixel of the span on its own, texel by texel, as simple as can be so
// that the quicker routes can be held to it.
template <bool Keyed, bool Pow2, BlendMode Mode>
void PlainSpan(const Raster& r, int y, int x0, int x1) {
    const double fx = x0;
    const double fy = y;
    int64_t u = ToFixed(r.uAt0 + r.uDx * fx + r.uDy * fy);
    int64_t v = ToFixed(r.vAt0 + r.vDx * fx + r.vDy * fy);
    int64_t a = 0;
    int64_t da = 0;
    if (Mode == General && r.gouraudAlpha) {
        a = ToFixed(r.aAt0 + r.aDx * fx + r.aDy * fy);
        da = r.da;
    }
    uint16_t* out = r.target + static_cast<std::ptrdiff_t>(y) * r.targetPitch;
    for (int x = x0; x <= x1; ++x, u += r.du, v += r.dv, a += da) {
        const int tx = Wrap(u >> 16, r.texWidth, Pow2);
        const int ty = Wrap(v >> 16, r.texHeight, Pow2);
        Put<Keyed, Mode>(r, out + x, r.texels[static_cast<std::ptrdiff_t>(ty) * r.texPitch + tx], a);
    }
}

template <bool Keyed, bool Pow2>
SpanFunction PickPlainMode(BlendMode mode) {
    switch (mode) {
        case Opaque:
            return PlainSpan<Keyed, Pow2, Opaque>;
        case ConstantAlpha:
            return PlainSpan<Keyed, Pow2, ConstantAlpha>;
        default:
            return PlainSpan<Keyed, Pow2, General>;
    }
}

SpanFunction PickPlainSpan(bool keyed, bool pow2, BlendMode mode) {
    if (keyed) return pow2 ? PickPlainMode<true, true>(mode) : PickPlainMode<true, false>(mode);
    return pow2 ? PickPlainMode<false, true>(mode) : PickPlainMode<false, false>(mode);
}

bool PlainOnly = false;

// llround of a float without the library call: the cut toward zero, moved one away from zero
// when the part cut off is a half or more. That part, f - cut, is exact for every float under
// 2^24 in size, and Usable keeps the snapped coordinates far below.
inline int64_t RoundHalfAway(float f) {
    const int64_t cut = static_cast<int64_t>(f);
    const float fraction = f - static_cast<float>(cut);
    return cut + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
}

#if defined(__SSE2__)

// ---- the quick route: a textured triangle laid on with one opacity ---------------------
//
// Most of what the game draws is small quads from its power-of-two effect texture, at one
// opacity or opaque, turned as often as not, so each triangle has a score of rows of about ten
// pixels. There the cost is in what surrounds the pixels as much as in them: the divisions,
// the per-row bound stepping and the start of each span. This route does the same arithmetic
// with less of it: the rows' bounds step together in one vector a batch of rows at a time, the
// spans' texture coordinates skip the clamping and the rounding down where the planes cannot
// need them, and the pixels go eight at a time, the last few under a mask, eight that are all
// key left alone.

// floor(n / d) and the remainder for d > 0 and |n| < 2^52, through a double division: both are
// exact as doubles, the quotient is within one of the true one, and the remainder puts it
// right. A 64-bit integer division costs several times as much.
inline void FloorDivide(int64_t n, int64_t d, int64_t& q, int64_t& rem) {
    int64_t t = static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d));
    int64_t m = n - t * d;
    while (m < 0) {
        --t;
        m += d;
    }
    while (m >= d) {
        ++t;
        m -= d;
    }
    q = t;
    rem = m;
}

constexpr int RowBatch = 64;

// What the spans of one triangle need, copied into locals where they are laid on so that the
// pixel stores cannot be taken to change them.
struct QuickLayer {
    uint16_t* target;
    std::ptrdiff_t targetPitch;
    int rightmost;  // the target's last column
    const uint16_t* texels;
    int texPitch;
    uint32_t uMask, vMask;  // texture size less one
    uint32_t du, dv;        // the steps in 16.16 fixed point, only their low 32 bits
    int texWidth;
    bool upright;      // one texel a pixel along one row, the padding past it readable
    bool unclamped;    // the planes stay far inside ToFixed's clamps over the target
    bool nonNegative;  // ... and are nowhere below 0 over the triangle's box
    bool small;        // ... nor 2^15 or more there
    double uAt0, uDx, uDy, vAt0, vDx, vDy;
    uint16_t alpha;
    uint16_t keyLow, keySpan;  // the key as one 16-bit test, (t - low) <= span
};

// Where the spans of rows row0 .. row0 + n - 1 start and how long they are, with u and v at
// their first pixels (only their low 32 bits, which choose the texel of a texture no bigger
// than 2^15 and step the same way); rows with no pixel inside are left out. bounds are each
// row's four bound lanes: its column is at least both of the first two and at most both of
// the last two. Returns how many spans there are. Worked out for a batch of rows before any
// is drawn, the starts' arithmetic overlaps from row to row instead of waiting on pixels.
struct SpanStart {
    int y, x0, count;
    uint32_t u, v;
};

inline int StartSpans(const QuickLayer& layer, const int32_t (*bounds)[4], int row0, int n,
                      SpanStart* starts) {
    int m = 0;
    int i = 0;
    if (layer.small) {
        // Over the triangle's box the values are from 0 to under 2^15, so their 16.16 forms cut
        // toward zero fit 32 bits: two rows at a time, each lane worked as one row alone is.
        const __m128d uAt0 = _mm_set1_pd(layer.uAt0), uDx = _mm_set1_pd(layer.uDx),
                      uDy = _mm_set1_pd(layer.uDy);
        const __m128d vAt0 = _mm_set1_pd(layer.vAt0), vDx = _mm_set1_pd(layer.vDx),
                      vDy = _mm_set1_pd(layer.vDy);
        const __m128d scale = _mm_set1_pd(65536.0);
        for (; i + 1 < n; i += 2) {
            const int32_t* a = bounds[i];
            const int32_t* b = bounds[i + 1];
            const int ya = row0 + i;
            const int a0 = std::max(std::max(a[0], a[1]), 0);
            const int a1 = std::min(std::min(a[2], a[3]), layer.rightmost);
            const int b0 = std::max(std::max(b[0], b[1]), 0);
            const int b1 = std::min(std::min(b[2], b[3]), layer.rightmost);
            const __m128d fx = _mm_cvtepi32_pd(_mm_setr_epi32(a0, b0, 0, 0));
            const __m128d fy = _mm_cvtepi32_pd(_mm_setr_epi32(ya, ya + 1, 0, 0));
            const __m128i us = _mm_cvttpd_epi32(
                _mm_mul_pd(_mm_add_pd(_mm_add_pd(uAt0, _mm_mul_pd(uDx, fx)), _mm_mul_pd(uDy, fy)), scale));
            const __m128i vs = _mm_cvttpd_epi32(
                _mm_mul_pd(_mm_add_pd(_mm_add_pd(vAt0, _mm_mul_pd(vDx, fx)), _mm_mul_pd(vDy, fy)), scale));
            const __m128i uv = _mm_unpacklo_epi32(us, vs);  // u and v of the first row, then of the second
            starts[m] = SpanStart{ya, a0, a1 - a0 + 1, static_cast<uint32_t>(_mm_cvtsi128_si32(uv)),
                                  static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(uv, 4)))};
            m += a0 <= a1 ? 1 : 0;
            starts[m] = SpanStart{ya + 1, b0, b1 - b0 + 1,
                                  static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(uv, 8))),
                                  static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(uv, 12)))};
            m += b0 <= b1 ? 1 : 0;
        }
    }
    for (; i < n; ++i) {
        const int32_t* b = bounds[i];
        const int y = row0 + i;
        const int x0 = std::max(std::max(b[0], b[1]), 0);
        const int x1 = std::min(std::min(b[2], b[3]), layer.rightmost);
        // The values are worked at a column on the target even for a row with nothing inside,
        // so that they stay as small as the target lets them be.
        const double fx = std::min(x0, layer.rightmost);
        const double fy = y;
        const double uValue = layer.uAt0 + layer.uDx * fx + layer.uDy * fy;
        const double vValue = layer.vAt0 + layer.vDx * fx + layer.vDy * fy;
        // Where the planes keep far inside the clamps ToFixed is the value rounded down, and
        // where they are not negative either, the value cut toward zero.
        uint32_t u;
        uint32_t v;
        if (layer.nonNegative) {
            u = static_cast<uint32_t>(static_cast<int64_t>(uValue * 65536.0));
            v = static_cast<uint32_t>(static_cast<int64_t>(vValue * 65536.0));
        } else if (layer.unclamped) {
            const double uScaled = uValue * 65536.0;
            const double vScaled = vValue * 65536.0;
            const int64_t uCut = static_cast<int64_t>(uScaled);
            const int64_t vCut = static_cast<int64_t>(vScaled);
            u = static_cast<uint32_t>(uCut - (static_cast<double>(uCut) > uScaled ? 1 : 0));
            v = static_cast<uint32_t>(vCut - (static_cast<double>(vCut) > vScaled ? 1 : 0));
        } else {
            u = static_cast<uint32_t>(ToFixed(uValue));
            v = static_cast<uint32_t>(ToFixed(vValue));
        }
        starts[m] = SpanStart{y, x0, x1 - x0 + 1, u, v};
        m += x0 <= x1 ? 1 : 0;
    }
    return m;
}

// The texel of a pixel is at ((v >> 16) & vMask) * pitch + ((u >> 16) & uMask): with the
// column in the low half of a 32-bit lane and the row in the high half, one multiply-add of
// 16-bit pairs by (1, pitch) gives it (all of them under 2^15, so signed is no matter).
//
// Each channel is laid on as (s * a + d * (255 - a) + 127) / 255, worked as (w * 257) >> 16 for
// w = s * a + d * (255 - a) + 128: the same for every value a channel can reach. The red
// products come from the channel in place: (r << 10) * (a << 6) >> 16 is r * a.
//
// A span goes a vector of pixels at a time; the pixels past its end in the last vector are
// read and written back as they were (the caller makes sure every row has room for them).

// How key texels are told: none are; those of value 0 (the game's key); those in a range.
enum KeyTest { NoKey, ZeroKey, KeyRange };

// The spans of rows row0 .. row0 + n - 1, eight pixels at a time. Blend lays the texels on
// with the constant opacity, else opaque; key texels keep the target as it was.
template <KeyTest Key, bool Blend>
void LaySpans(const QuickLayer& shared, const int32_t (*bounds)[4], int row0, int n) {
    const QuickLayer layer = shared;  // a copy the pixel stores cannot be taken to reach
    const uint32_t du = layer.du;
    const uint32_t dv = layer.dv;
    const __m128i uSteps =
        _mm_setr_epi32(0, static_cast<int>(du), static_cast<int>(2 * du), static_cast<int>(3 * du));
    const __m128i vSteps =
        _mm_setr_epi32(0, static_cast<int>(dv), static_cast<int>(2 * dv), static_cast<int>(3 * dv));
    const __m128i uStep4 = _mm_set1_epi32(static_cast<int>(4 * du));
    const __m128i vStep4 = _mm_set1_epi32(static_cast<int>(4 * dv));
    const __m128i columns = _mm_set1_epi32(static_cast<int>(layer.uMask));
    const __m128i rowsMask = _mm_set1_epi32(static_cast<int>(layer.vMask << 16));
    const __m128i pitchPairs = _mm_set1_epi32(layer.texPitch << 16 | 1);
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(layer.alpha));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - layer.alpha));
    const __m128i alphaHigh = _mm_set1_epi16(static_cast<short>(layer.alpha << 6));
    const __m128i restHigh = _mm_set1_epi16(static_cast<short>((255 - layer.alpha) << 6));
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    const __m128i five = _mm_set1_epi16(31);
    const __m128i redBits = _mm_set1_epi16(0x7C00);
    const __m128i keyLow = _mm_set1_epi16(static_cast<short>(layer.keyLow));
    const __m128i keySpan = _mm_set1_epi16(static_cast<short>(layer.keySpan));
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i eight = _mm_set1_epi16(8);

    // Eight texels t over the eight pixels at out; lane holds each pixel's place in the span
    // and last the span's last place.
    auto lay = [&](uint16_t* out, __m128i t, __m128i lane, __m128i last) {
        __m128i keep = _mm_cmpgt_epi16(lane, last);
        if constexpr (Key == ZeroKey) {
            keep = _mm_or_si128(keep, _mm_cmpeq_epi16(t, _mm_setzero_si128()));
        } else if constexpr (Key == KeyRange) {
            const __m128i over = _mm_subs_epu16(_mm_sub_epi16(t, keyLow), keySpan);
            keep = _mm_or_si128(keep, _mm_cmpeq_epi16(over, _mm_setzero_si128()));
        }
        // Half the game's sprites are key: eight pixels with nothing to lay on are left alone.
        if (Key != NoKey && _mm_movemask_epi8(keep) == 0xFFFF) return;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        __m128i value = t;
        if constexpr (Blend) {
            const __m128i red = _mm_mulhi_epu16(
                _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(_mm_and_si128(t, redBits), alphaHigh),
                                            _mm_mulhi_epu16(_mm_and_si128(d, redBits), restHigh)),
                              bias),
                by257);
            const __m128i green = _mm_mulhi_epu16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(t, 5), five), alpha),
                                            _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 5), five), rest)),
                              bias),
                by257);
            const __m128i blue =
                _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(t, five), alpha),
                                                            _mm_mullo_epi16(_mm_and_si128(d, five), rest)),
                                              bias),
                                by257);
            value = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 10), _mm_slli_epi16(green, 5)), blue);
        }
        value = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
    };

    SpanStart starts[RowBatch];
    const int spans = StartSpans(layer, bounds, row0, n, starts);
    for (int i = 0; i < spans; ++i) {
        uint16_t* const out =
            layer.target + static_cast<std::ptrdiff_t>(starts[i].y) * layer.targetPitch + starts[i].x0;
        const int count = starts[i].count;
        const uint32_t u = starts[i].u;
        const uint32_t v = starts[i].v;
        const __m128i last = _mm_set1_epi16(static_cast<short>(count - 1));
        __m128i lane = lanes;
        if (layer.upright) {
            const int first = static_cast<int>((u >> 16) & layer.uMask);
            if (count <= layer.texWidth - first) {
                const uint16_t* run = layer.texels +
                                      static_cast<std::ptrdiff_t>((v >> 16) & layer.vMask) * layer.texPitch +
                                      first;
                for (int j = 0; j < count; j += 8) {
                    lay(out + j, _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + j)), lane, last);
                    lane = _mm_add_epi16(lane, eight);
                }
                continue;
            }
        }
        const uint16_t* texels = layer.texels;
        __m128i u0 = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), uSteps);
        __m128i v0 = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), vSteps);
        for (int j = 0; j < count; j += 8) {
            const __m128i u1 = _mm_add_epi32(u0, uStep4);
            const __m128i v1 = _mm_add_epi32(v0, vStep4);
            const __m128i first4 = _mm_madd_epi16(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u0, 16), columns), _mm_and_si128(v0, rowsMask)),
                pitchPairs);
            const __m128i next4 = _mm_madd_epi16(
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(u1, 16), columns), _mm_and_si128(v1, rowsMask)),
                pitchPairs);
            // The places come out two at a time, 64 bits each, and the two halves of the texels
            // fill side by side, each waiting on its own inserts only.
            const uint64_t at01 = static_cast<uint64_t>(_mm_cvtsi128_si64(first4));
            const uint64_t at23 =
                static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(first4, first4)));
            const uint64_t at45 = static_cast<uint64_t>(_mm_cvtsi128_si64(next4));
            const uint64_t at67 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(next4, next4)));
            __m128i low = _mm_cvtsi32_si128(texels[static_cast<uint32_t>(at01)]);
            __m128i high = _mm_cvtsi32_si128(texels[static_cast<uint32_t>(at45)]);
            low = _mm_insert_epi16(low, texels[at01 >> 32], 1);
            high = _mm_insert_epi16(high, texels[at45 >> 32], 1);
            low = _mm_insert_epi16(low, texels[static_cast<uint32_t>(at23)], 2);
            high = _mm_insert_epi16(high, texels[static_cast<uint32_t>(at67)], 2);
            low = _mm_insert_epi16(low, texels[at23 >> 32], 3);
            high = _mm_insert_epi16(high, texels[at67 >> 32], 3);
            lay(out + j, _mm_unpacklo_epi64(low, high), lane, last);
            lane = _mm_add_epi16(lane, eight);
            u0 = _mm_add_epi32(u1, uStep4);
            v0 = _mm_add_epi32(v1, vStep4);
        }
    }
}

// The plane's value at (x, y), worked as each span start works it.
inline double PlaneAt(double at0, double dx, double dy, double x, double y) {
    return at0 + dx * x + dy * y;
}

// The whole triangle by the quick route, or false (and nothing drawn) when its bounds would
// not stay in 32 bits and the plain stepping must take it. edges are those of the triangle
// (clockwise), minX and maxX its extent in subpixels, firstRow .. lastRow the rows to look at.
template <KeyTest Key, bool Blend>
bool QuickTriangle(const Raster& r, const Edge (&edges)[3], int64_t minX, int64_t maxX, int64_t firstRow,
                   int64_t lastRow, int width, int height) {
    // Each bound of a row is floor(N / D), N stepping by dn a row, kept as a quotient and a
    // remainder that step without a division: a left bound (the inside to its right) is a
    // lowest column, a right bound a highest.
    int64_t q[4], rem[4], dq[4], drem[4], d[4];
    int lefts = 0;
    int rights = 0;
    int64_t first = firstRow;
    int64_t last = lastRow;
    for (const Edge& e : edges) {
        // A sample (x, row) is inside an edge when a * 16x >= threshold - c - b * 16 row.
        const int64_t base = e.threshold - e.c;
        const int64_t perRow = -e.b * SubpixelOne;
        if (e.a == 0) {
            // A horizontal edge only limits the rows: base + perRow * row <= 0.
            int64_t quotient;
            int64_t remainder;
            if (perRow < 0) {
                FloorDivide(-base, -perRow, quotient, remainder);  // ceil(base / -perRow) = -quotient
                first = std::max(first, -quotient);
            } else if (perRow > 0) {
                FloorDivide(-base, perRow, quotient, remainder);
                last = std::min(last, quotient);
            }
            continue;
        }
        const int64_t step = e.a * SubpixelOne;
        // Left: x >= ceil(need / step) = floor((need + step - 1) / step).
        // Right: x <= floor(need / step) = floor(-need / -step).
        const int i = step > 0 ? lefts++ : 2 + rights++;
        d[i] = step > 0 ? step : -step;
        q[i] = step > 0 ? base + step - 1 : -base;  // N at row 0, until the first row is known
        dq[i] = step > 0 ? perRow : -perRow;        // the change of N a row, likewise
    }
    if (first > last) return true;
    if (lefts == 0 || rights == 0) return false;  // not for a triangle with an area
    // A triangle has a left and a right bound at least, two of one at most: the one there is
    // alone stands in both of its lanes.
    const int64_t rows = last - first + 1;
    for (int i = 0; i < 4; ++i) {
        if ((i == 1 && lefts == 1) || (i == 3 && rights == 1)) {
            q[i] = q[i - 1];
            rem[i] = rem[i - 1];
            dq[i] = dq[i - 1];
            drem[i] = drem[i - 1];
            d[i] = d[i - 1];
            continue;
        }
        const int64_t dn = dq[i];
        FloorDivide(q[i] + dn * first, d[i], q[i], rem[i]);
        FloorDivide(dn, d[i], dq[i], drem[i]);
        // Over all the rows the quotient stays far inside 32 bits, and so do the rest.
        if (std::abs(q[i]) + rows * (std::abs(dq[i]) + 1) >= (int64_t{1} << 30)) return false;
    }

    QuickLayer layer;
    layer.target = r.target;
    layer.targetPitch = r.targetPitch;
    layer.rightmost = width - 1;
    layer.texels = r.texels;
    layer.texPitch = r.texPitch;
    layer.uMask = static_cast<uint32_t>(r.texWidth - 1);
    layer.vMask = static_cast<uint32_t>(r.texHeight - 1);
    layer.du = static_cast<uint32_t>(r.du);
    layer.dv = static_cast<uint32_t>(r.dv);
    layer.texWidth = r.texWidth;
    layer.upright = r.du == 65536 && r.dv == 0 && r.texPitch >= r.texWidth + 7;
    layer.uAt0 = r.uAt0;
    layer.uDx = r.uDx;
    layer.uDy = r.uDy;
    layer.vAt0 = r.vAt0;
    layer.vDx = r.vDx;
    layer.vDy = r.vDy;
    // Over the whole target the planes' values are at most |at0| + |dx| width + |dy| height,
    // give or take their rounding; far under 2^40 they never meet ToFixed's clamps (a NaN fails
    // the test too).
    const double w = width;
    const double h = height;
    const double limit = 1099511627776.0 / 4;  // 2^38
    layer.unclamped = std::fabs(r.uAt0) + std::fabs(r.uDx) * w + std::fabs(r.uDy) * h < limit &&
                      std::fabs(r.vAt0) + std::fabs(r.vDx) * w + std::fabs(r.vDy) * h < limit;
    // Each start's value is worked by additions and multiplications, each rounding the same way
    // whatever its operands, so it only grows (or only falls) as x or y grows: over the box of
    // the triangle's columns and rows it is least at a corner.
    layer.nonNegative = false;
    layer.small = false;
    if (layer.unclamped) {
        const double left = static_cast<double>(std::max<int64_t>(0, CeilDiv(minX, SubpixelOne)));
        const double right = static_cast<double>(std::min<int64_t>(width - 1, FloorDiv(maxX, SubpixelOne)));
        const double top = static_cast<double>(first);
        const double bottom = static_cast<double>(last);
        double least = 0.0;
        double most = 0.0;
        for (double x : {left, right}) {
            for (double y : {top, bottom}) {
                for (double value :
                     {PlaneAt(r.uAt0, r.uDx, r.uDy, x, y), PlaneAt(r.vAt0, r.vDx, r.vDy, x, y)}) {
                    least = std::min(least, value);
                    most = std::max(most, value);
                }
            }
        }
        layer.nonNegative = least >= 0.0;
        layer.small = least >= 0.0 && most < 32767.0;
    }
    layer.alpha = static_cast<uint16_t>(r.alpha);
    // A key wholly above 0xFFFF keys nothing: the caller does not ask for one then.
    layer.keyLow = static_cast<uint16_t>(r.keyLow);
    layer.keySpan = static_cast<uint16_t>(std::min<uint32_t>(r.keyHigh, 0xFFFF) - r.keyLow);

    // The four bounds step together, a lane each: the remainder grows by its step and, on
    // reaching the divisor, gives the quotient one more.
    __m128i quotient = _mm_setr_epi32(static_cast<int>(q[0]), static_cast<int>(q[1]), static_cast<int>(q[2]),
                                      static_cast<int>(q[3]));
    __m128i remainder = _mm_setr_epi32(static_cast<int>(rem[0]), static_cast<int>(rem[1]),
                                       static_cast<int>(rem[2]), static_cast<int>(rem[3]));
    const __m128i quotientStep = _mm_setr_epi32(static_cast<int>(dq[0]), static_cast<int>(dq[1]),
                                                static_cast<int>(dq[2]), static_cast<int>(dq[3]));
    const __m128i remainderStep = _mm_setr_epi32(static_cast<int>(drem[0]), static_cast<int>(drem[1]),
                                                 static_cast<int>(drem[2]), static_cast<int>(drem[3]));
    const __m128i divisor = _mm_setr_epi32(static_cast<int>(d[0]), static_cast<int>(d[1]),
                                           static_cast<int>(d[2]), static_cast<int>(d[3]));
    const __m128i belowDivisor = _mm_sub_epi32(divisor, _mm_set1_epi32(1));
    alignas(16) int32_t bounds[RowBatch][4];
    for (int64_t row = first; row <= last; row += RowBatch) {
        const int n = static_cast<int>(std::min<int64_t>(RowBatch, last - row + 1));
        for (int i = 0; i < n; ++i) {
            _mm_store_si128(reinterpret_cast<__m128i*>(bounds[i]), quotient);
            remainder = _mm_add_epi32(remainder, remainderStep);
            const __m128i carry = _mm_cmpgt_epi32(remainder, belowDivisor);  // -1 where it is
            quotient = _mm_sub_epi32(_mm_add_epi32(quotient, quotientStep), carry);
            remainder = _mm_sub_epi32(remainder, _mm_and_si128(divisor, carry));
        }
        LaySpans<Key, Blend>(layer, bounds, static_cast<int>(row), n);
    }
    return true;
}

using QuickFunction = bool (*)(const Raster&, const Edge (&)[3], int64_t, int64_t, int64_t, int64_t, int,
                               int);

#endif  // __SSE2__

// Finite and within the limits (a NaN or an infinity fails the comparisons anyway).
inline bool Usable(const D3DTLVERTEX& v) {
    return std::fabs(v.sx) < CoordinateLimit && std::fabs(v.sy) < CoordinateLimit &&
           std::fabs(v.tu) < 65536.0f && std::fabs(v.tv) < 65536.0f;
}

template <typename T>
ULONG ReleaseObject(T* object, ULONG& references, bool deleteOnRelease) {
    if (references == 0) return 0;
    const ULONG left = --references;
    if (left == 0 && deleteOnRelease) delete object;
    return left;
}

}  // namespace

// ---- the hook for tests and the format list -------------------------------------------

void SetPlatformFailureHook(PlatformFailureHook hook) {
    FailureHook = hook;
}
void _setplaintriangles(bool plain) {
    PlainOnly = plain;
}
void SetHardware3DAvailable(bool available) {
    Hardware3D = available;
}

HRESULT _platformcheck(const PlatformCallInfo& info) {
    return FailureHook != nullptr ? FailureHook(info) : DD_OK;
}

void _settextureformats(const DDPIXELFORMAT* formats, int count) {
    if (formats == nullptr) {
        Formats = SoftwareFormats;
        FormatCount = static_cast<int>(sizeof(SoftwareFormats) / sizeof(SoftwareFormats[0]));
    } else {
        Formats = formats;
        FormatCount = count < 0 ? 0 : count;
    }
}

// ---- viewport and material -------------------------------------------------------------

HRESULT Direct3DViewport::SetViewport2(const D3DVIEWPORT2* data) {
    if (data == nullptr || data->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
    if (HRESULT r = _platformcheck(
            {PlatformCall::SetViewport2, 0, data->dwWidth, data->dwHeight, D3DDeviceKind::Rgb});
        r != DD_OK) {
        return r;
    }
    viewport = *data;
    hasData = true;
    return D3D_OK;
}

HRESULT Direct3DViewport::GetViewport2(D3DVIEWPORT2* data) const {
    if (data == nullptr) return DDERR_INVALIDPARAMS;
    *data = viewport;
    return D3D_OK;
}

ULONG Direct3DViewport::AddRef() {
    return ++references;
}
ULONG Direct3DViewport::Release() {
    return ReleaseObject(this, references, deleteOnRelease);
}

HRESULT Direct3DMaterial::SetMaterial(const D3DMATERIAL* data) {
    if (data == nullptr || data->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
    material = *data;
    return D3D_OK;
}

HRESULT Direct3DMaterial::GetMaterial(D3DMATERIAL* data) const {
    if (data == nullptr) return DDERR_INVALIDPARAMS;
    *data = material;
    return D3D_OK;
}

HRESULT Direct3DMaterial::GetHandle(Direct3DDevice* device, D3DMATERIALHANDLE* handle) {
    if (device == nullptr || handle == nullptr) return DDERR_INVALIDPARAMS;
    *handle = device->RegisterMaterial(this);
    return *handle != 0 ? D3D_OK : DDERR_OUTOFMEMORY;
}

ULONG Direct3DMaterial::AddRef() {
    return ++references;
}
ULONG Direct3DMaterial::Release() {
    return ReleaseObject(this, references, deleteOnRelease);
}

// ---- the device ------------------------------------------------------------------------

Direct3DDevice::Direct3DDevice(Surface* t, Surface* texture, D3DDeviceKind k) : target(t), kind(k) {
    if (target != nullptr) target->AddRef();
    // The platform's defaults.
    renderStates[D3DRENDERSTATE_TEXTUREADDRESS] = 1;  // wrap
    renderStates[D3DRENDERSTATE_TEXTUREADDRESSU] = 1;
    renderStates[D3DRENDERSTATE_TEXTUREADDRESSV] = 1;
    renderStates[D3DRENDERSTATE_ZENABLE] = 0;
    renderStates[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    renderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates[D3DRENDERSTATE_PLANEMASK] = 0xFFFFFFFF;
    renderStates[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    renderStates[D3DRENDERSTATE_LASTPIXEL] = 1;
    renderStates[D3DRENDERSTATE_TEXTUREMAG] = 1;  // nearest
    renderStates[D3DRENDERSTATE_TEXTUREMIN] = 1;
    renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRENDERSTATE_ALPHAFUNC] = 8;  // always
    if (texture != nullptr) renderStates[D3DRENDERSTATE_TEXTUREHANDLE] = RegisterTexture(texture);
}

Direct3DDevice::~Direct3DDevice() {
    for (Surface*& texture : textures) {
        if (texture != nullptr) texture->Release();
        texture = nullptr;
    }
    for (Direct3DViewport*& viewport : viewports) {
        if (viewport != nullptr) viewport->Release();
        viewport = nullptr;
    }
    if (target != nullptr) target->Release();
}

HRESULT Direct3DDevice::BeginScene() {
    if (inScene) return D3DERR_SCENE_IN_SCENE;
    inScene = true;
    return D3D_OK;
}

HRESULT Direct3DDevice::EndScene() {
    if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene = false;
    return D3D_OK;
}

HRESULT Direct3DDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= D3DRenderStateCount) return DDERR_INVALIDPARAMS;
    renderStates[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetRenderState(uint32_t state, uint32_t* value) const {
    if (state >= D3DRenderStateCount || value == nullptr) return DDERR_INVALIDPARAMS;
    *value = renderStates[state];
    return D3D_OK;
}

HRESULT Direct3DDevice::SetLightState(uint32_t state, uint32_t value) {
    if (state >= D3DLightStateCount) return DDERR_INVALIDPARAMS;
    lightStates[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetLightState(uint32_t state, uint32_t* value) const {
    if (state >= D3DLightStateCount || value == nullptr) return DDERR_INVALIDPARAMS;
    *value = lightStates[state];
    return D3D_OK;
}

HRESULT Direct3DDevice::DrawPrimitive(uint32_t primitive, uint32_t vertexType, D3DTLVERTEX* vertices,
                                      uint32_t count, uint32_t) {
    if (vertexType != D3DVT_TLVERTEX || vertices == nullptr || count < 3) return DDERR_INVALIDPARAMS;
    if (primitive != D3DPT_TRIANGLESTRIP && primitive != D3DPT_TRIANGLELIST &&
        primitive != D3DPT_TRIANGLEFAN) {
        return DDERR_INVALIDPARAMS;
    }
    if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
    if (target == nullptr) return D3DERR_INVALID_DEVICE;
    if (HRESULT r = target->IsLost(); r != DD_OK) return r;
    if (target->IsLocked()) return DDERR_SURFACEBUSY;
    const uint32_t handle = renderStates[D3DRENDERSTATE_TEXTUREHANDLE];
    if (handle != 0 && TextureOf(handle) == nullptr) return DDERR_INVALIDPARAMS;
    if (primitive == D3DPT_TRIANGLESTRIP) {
        // Every other triangle of a strip is taken in reverse order, so that all of them
        // wind the same way as the first.
        for (uint32_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0) {
                DrawTriangle(vertices[i], vertices[i + 1], vertices[i + 2], vertices[i]);
            } else {
                DrawTriangle(vertices[i + 1], vertices[i], vertices[i + 2], vertices[i]);
            }
        }
    } else if (primitive == D3DPT_TRIANGLELIST) {
        for (uint32_t i = 0; i + 2 < count; i += 3)
            DrawTriangle(vertices[i], vertices[i + 1], vertices[i + 2], vertices[i]);
    } else {
        for (uint32_t i = 1; i + 1 < count; ++i)
            DrawTriangle(vertices[0], vertices[i], vertices[i + 1], vertices[i]);
    }
    return D3D_OK;
}

void Direct3DDevice::DrawTriangle(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c,
                                  const D3DTLVERTEX& flat) {
    if (!Usable(a) || !Usable(b) || !Usable(c)) return;
    // Positions snapped to a sixteenth of a pixel; pixels are sampled at whole coordinates.
    int64_t x[3];
    int64_t y[3];
    if (PlainOnly) {
        x[0] = std::llround(a.sx * SubpixelOne), x[1] = std::llround(b.sx * SubpixelOne),
        x[2] = std::llround(c.sx * SubpixelOne);
        y[0] = std::llround(a.sy * SubpixelOne), y[1] = std::llround(b.sy * SubpixelOne),
        y[2] = std::llround(c.sy * SubpixelOne);
    } else {
        x[0] = RoundHalfAway(a.sx * SubpixelOne), x[1] = RoundHalfAway(b.sx * SubpixelOne),
        x[2] = RoundHalfAway(c.sx * SubpixelOne);
        y[0] = RoundHalfAway(a.sy * SubpixelOne), y[1] = RoundHalfAway(b.sy * SubpixelOne),
        y[2] = RoundHalfAway(c.sy * SubpixelOne);
    }
    const D3DTLVERTEX* v[3] = {&a, &b, &c};
    const int64_t cross = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (cross == 0) return;
    // With y growing downward, a positive cross product is a clockwise triangle on screen.
    const uint32_t cull = renderStates[D3DRENDERSTATE_CULLMODE];
    if (cull == D3DCULL_CCW && cross < 0) return;
    if (cull == D3DCULL_CW && cross > 0) return;
    if (cross < 0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        std::swap(v[1], v[2]);
    }

    // What the pixels are made of.
    Raster r{};
    r.target = target->Pixels();
    r.targetPitch = target->PitchPixels();
    if (r.target == nullptr) return;
    uint16_t solid = 0;
    const uint32_t handle = renderStates[D3DRENDERSTATE_TEXTUREHANDLE];
    Surface* texture = handle != 0 ? TextureOf(handle) : nullptr;
    bool keyed = false;
    if (texture != nullptr && texture->Pixels() != nullptr) {
        r.texels = texture->Pixels();
        r.texPitch = texture->PitchPixels();
        r.texWidth = texture->Width();
        r.texHeight = texture->Height();
        DDCOLORKEY key;
        if (renderStates[D3DRENDERSTATE_COLORKEYENABLE] != 0 &&
            texture->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK &&
            key.dwColorSpaceLowValue <= key.dwColorSpaceHighValue) {
            keyed = true;
            r.keyLow = key.dwColorSpaceLowValue;
            r.keyHigh = key.dwColorSpaceHighValue;
            r.key = key;
        }
    } else {
        // No texture: the flat vertex colour, as a one-texel texture.
        solid = _rgb555((flat.color >> 16) & 0xFF, (flat.color >> 8) & 0xFF, flat.color & 0xFF);
        r.texels = &solid;
        r.texPitch = 0;
        r.texWidth = 1;
        r.texHeight = 1;
    }
    const bool pow2 = IsPow2(r.texWidth) && IsPow2(r.texHeight);

    const uint32_t blend = renderStates[D3DRENDERSTATE_TEXTUREMAPBLEND];
    const bool textureAlphaOnly = blend == D3DTBLEND_DECAL || blend == D3DTBLEND_COPY;
    r.modulate = texture != nullptr && (blend == D3DTBLEND_MODULATE || blend == D3DTBLEND_MODULATEALPHA) &&
                 (flat.color & 0xFFFFFF) != 0xFFFFFF;
    r.red = (flat.color >> 16) & 0xFF;
    r.green = (flat.color >> 8) & 0xFF;
    r.blue = flat.color & 0xFF;
    // Textures carry no alpha, so the opacity is the vertex alpha, except in the blends
    // that take alpha from the texture alone.
    r.alpha = textureAlphaOnly ? 255 : (flat.color >> 24);
    const bool gouraud = renderStates[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    r.gouraudAlpha =
        !textureAlphaOnly && gouraud &&
        ((v[0]->color >> 24) != (v[1]->color >> 24) || (v[0]->color >> 24) != (v[2]->color >> 24));
    r.srcBlend = renderStates[D3DRENDERSTATE_SRCBLEND];
    r.destBlend = renderStates[D3DRENDERSTATE_DESTBLEND];
    BlendMode mode = Opaque;
    if (renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] != 0) {
        const bool standard = r.srcBlend == D3DBLEND_SRCALPHA && r.destBlend == D3DBLEND_INVSRCALPHA;
        const bool copy = r.srcBlend == D3DBLEND_ONE && r.destBlend == D3DBLEND_ZERO;
        if (r.gouraudAlpha || r.modulate || (!standard && !copy)) {
            mode = General;
        } else if (standard) {
            if (r.alpha == 0) return;  // wholly transparent
            mode = r.alpha == 255 ? Opaque : ConstantAlpha;
            r.over = OverTable(r.alpha);
        }
    } else if (r.modulate) {
        mode = General;
        r.srcBlend = D3DBLEND_ONE;
        r.destBlend = D3DBLEND_ZERO;
        r.gouraudAlpha = false;
    }

    // Texture coordinates (in texels) and opacity as planes over the screen.
    const double px[3] = {static_cast<double>(x[0]) / SubpixelOne, static_cast<double>(x[1]) / SubpixelOne,
                          static_cast<double>(x[2]) / SubpixelOne};
    const double py[3] = {static_cast<double>(y[0]) / SubpixelOne, static_cast<double>(y[1]) / SubpixelOne,
                          static_cast<double>(y[2]) / SubpixelOne};
    const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    auto plane = [&](double q0, double q1, double q2, double& at0, double& dx, double& dy) {
        dx = ((q1 - q0) * (py[2] - py[0]) - (q2 - q0) * (py[1] - py[0])) / area;
        dy = ((q2 - q0) * (px[1] - px[0]) - (q1 - q0) * (px[2] - px[0])) / area;
        at0 = q0 - dx * px[0] - dy * py[0];
    };
    if (texture != nullptr) {
        const double w = r.texWidth;
        const double h = r.texHeight;
        plane(v[0]->tu * w, v[1]->tu * w, v[2]->tu * w, r.uAt0, r.uDx, r.uDy);
        plane(v[0]->tv * h, v[1]->tv * h, v[2]->tv * h, r.vAt0, r.vDx, r.vDy);
    }
    if (r.gouraudAlpha) {
        plane(v[0]->color >> 24, v[1]->color >> 24, v[2]->color >> 24, r.aAt0, r.aDx, r.aDy);
        r.aAt0 += 0.5;  // rounded, not cut
    }
    r.du = ToFixed(r.uDx);
    r.dv = ToFixed(r.vDx);
    r.da = ToFixed(r.aDx);

    // Rows whose sample line crosses the triangle, clipped to the target.
    const Edge edges[3] = {MakeEdge(x[0], y[0], x[1], y[1]), MakeEdge(x[1], y[1], x[2], y[2]),
                           MakeEdge(x[2], y[2], x[0], y[0])};
    const int64_t minY = std::min({y[0], y[1], y[2]});
    const int64_t maxY = std::max({y[0], y[1], y[2]});
    const int64_t width = target->Width();
    const int64_t height = target->Height();
    int64_t firstRow = std::max<int64_t>(0, CeilDiv(minY, SubpixelOne));
    int64_t lastRow = std::min<int64_t>(height - 1, FloorDiv(maxY, SubpixelOne));

#if defined(__SSE2__)
    // The quick route takes textured triangles at one opacity from a power-of-two texture no
    // bigger than 2^15 a side, onto a target whose rows have room for eight pixels from any
    // pixel on them and few enough rows that the bounds' numerators stay under 2^52, the
    // texture not being the target itself.
    if (!PlainOnly && texture != nullptr && texture != target && pow2 &&
        (mode == Opaque || mode == ConstantAlpha) && r.texWidth <= 32768 && r.texHeight <= 32768 &&
        r.texPitch < 32768 && r.targetPitch >= width + 7 && height <= (int64_t{1} << 20)) {
        // A key wholly above 0xFFFF keys nothing.
        QuickFunction quick;
        if (!keyed || r.keyLow > 0xFFFF) {
            quick = mode == ConstantAlpha ? QuickTriangle<NoKey, true> : QuickTriangle<NoKey, false>;
        } else if (r.keyLow == 0 && r.keyHigh == 0) {
            quick = mode == ConstantAlpha ? QuickTriangle<ZeroKey, true> : QuickTriangle<ZeroKey, false>;
        } else {
            quick = mode == ConstantAlpha ? QuickTriangle<KeyRange, true> : QuickTriangle<KeyRange, false>;
        }
        const int64_t minX = std::min({x[0], x[1], x[2]});
        const int64_t maxX = std::max({x[0], x[1], x[2]});
        if (quick(r, edges, minX, maxX, firstRow, lastRow, static_cast<int>(width), static_cast<int>(height)))
            return;
    }
#endif

    const SpanFunction span = PlainOnly ? PickPlainSpan(keyed, pow2, mode) : PickSpan(keyed, pow2, mode);
    // A sample (x, row) is inside an edge when a * 16x >= need(row) = threshold - c - b * 16 row.
    // A horizontal edge only limits the rows; the others bound x on the left (a > 0) or on the
    // right (a < 0), found per row as floor(N / D) with N stepping by a constant.
    BoundStepper bounds[3];
    int boundCount = 0;
    for (const Edge& e : edges) {
        const int64_t base = e.threshold - e.c;     // need at row 0
        const int64_t perRow = -e.b * SubpixelOne;  // change of need per row
        if (e.a == 0) {
            // need(row) <= 0: base + perRow * row <= 0.
            if (perRow < 0) {
                firstRow = std::max(firstRow, CeilDiv(base, -perRow));
            } else if (perRow > 0) {
                lastRow = std::min(lastRow, FloorDiv(-base, perRow));
            }
            continue;
        }
        const int64_t step = e.a * SubpixelOne;
        BoundStepper& b = bounds[boundCount++];
        b.left = step > 0;
        // Left: x >= ceil(need / step) = floor((need + step - 1) / step).
        // Right: x <= floor(need / step) = floor(-need / -step).
        b.d = step > 0 ? step : -step;
        b.n0 = step > 0 ? base + step - 1 : -base;
        b.dn = step > 0 ? perRow : -perRow;
    }
    if (firstRow > lastRow) return;
    for (int i = 0; i < boundCount; ++i) bounds[i].Start(firstRow);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        int64_t left = 0;
        int64_t right = width - 1;
        for (int i = 0; i < boundCount; ++i) {
            BoundStepper& b = bounds[i];
            if (b.left) {
                left = std::max(left, b.q);
            } else {
                right = std::min(right, b.q);
            }
            b.Next();
        }
        if (left <= right) span(r, static_cast<int>(row), static_cast<int>(left), static_cast<int>(right));
    }
}

HRESULT Direct3DDevice::AddViewport(Direct3DViewport* viewport) {
    if (viewport == nullptr) return DDERR_INVALIDPARAMS;
    for (Direct3DViewport*& slot : viewports) {
        if (slot == viewport) return DDERR_INVALIDPARAMS;
    }
    for (Direct3DViewport*& slot : viewports) {
        if (slot == nullptr) {
            slot = viewport;
            viewport->AddRef();
            return D3D_OK;
        }
    }
    return DDERR_OUTOFMEMORY;
}

HRESULT Direct3DDevice::SetCurrentViewport(Direct3DViewport* viewport) {
    if (viewport == nullptr) return DDERR_INVALIDPARAMS;
    bool added = false;
    for (Direct3DViewport* slot : viewports) added = added || slot == viewport;
    if (!added) return DDERR_INVALIDPARAMS;
    if (HRESULT r = _platformcheck({PlatformCall::SetCurrentViewport, 0, 0, 0, kind}); r != DD_OK) return r;
    currentViewport = viewport;
    return D3D_OK;
}

HRESULT Direct3DDevice::GetRenderTarget(Surface** out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = target;
    if (target == nullptr) return D3DERR_INVALID_DEVICE;
    target->AddRef();
    return D3D_OK;
}

HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) const {
    if (hardware == nullptr || software == nullptr) return DDERR_INVALIDPARAMS;
    hardware->dwSize = sizeof(D3DDEVICEDESC);
    software->dwSize = sizeof(D3DDEVICEDESC);
    hardware->dcmColorModel = kind == D3DDeviceKind::Hal ? D3DCOLOR_RGB : 0;
    software->dcmColorModel =
        kind == D3DDeviceKind::Hal ? 0 : (kind == D3DDeviceKind::Ramp ? D3DCOLOR_MONO : D3DCOLOR_RGB);
    return D3D_OK;
}

HRESULT Direct3DDevice::EnumTextureFormats(TextureFormatCallback callback, void* context) {
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    for (int i = 0; i < FormatCount; ++i) {
        DDPIXELFORMAT format = Formats[i];
        if (callback(&format, context) == 0) break;
    }
    return D3D_OK;
}

D3DTEXTUREHANDLE Direct3DDevice::RegisterTexture(Surface* texture) {
    if (texture == nullptr) return 0;
    for (int i = 0; i < MaxTextures; ++i) {
        if (textures[i] == texture) return static_cast<D3DTEXTUREHANDLE>(i + 1);
    }
    for (int i = 0; i < MaxTextures; ++i) {
        if (textures[i] == nullptr) {
            textures[i] = texture;
            texture->AddRef();
            return static_cast<D3DTEXTUREHANDLE>(i + 1);
        }
    }
    return 0;
}

Surface* Direct3DDevice::TextureOf(D3DTEXTUREHANDLE handle) const {
    if (handle == 0 || handle > static_cast<D3DTEXTUREHANDLE>(MaxTextures)) return nullptr;
    return textures[handle - 1];
}

D3DMATERIALHANDLE Direct3DDevice::RegisterMaterial(Direct3DMaterial* material) {
    for (int i = 0; i < MaxMaterials; ++i) {
        if (materials[i] == material) return static_cast<D3DMATERIALHANDLE>(i + 1);
    }
    for (int i = 0; i < MaxMaterials; ++i) {
        if (materials[i] == nullptr) {
            materials[i] = material;
            return static_cast<D3DMATERIALHANDLE>(i + 1);
        }
    }
    return 0;
}

ULONG Direct3DDevice::AddRef() {
    return ++references;
}
ULONG Direct3DDevice::Release() {
    return ReleaseObject(this, references, deleteOnRelease);
}

// ---- the DirectDraw and Direct3D objects -----------------------------------------------

HRESULT DirectDrawCreate(void*, DirectDraw** object, void*) {
    if (object == nullptr) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::DirectDrawCreate, 0, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK)
        return r;
    *object = new DirectDraw();
    return DD_OK;
}

DirectDraw::~DirectDraw() {
    if (direct3d != nullptr) direct3d->Release();
}

HRESULT DirectDraw::SetCooperativeLevel(void*, uint32_t flags) {
    if (HRESULT r = _platformcheck({PlatformCall::SetCooperativeLevel, flags, 0, 0, D3DDeviceKind::Rgb});
        r != DD_OK) {
        return r;
    }
    cooperativeLevel = flags;
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC* desc, Surface** out, void*) {
    if (desc == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (cooperativeLevel == 0) return DDERR_NOCOOPERATIVELEVELSET;
    const uint32_t caps = (desc->dwFlags & DDSD_CAPS) != 0 ? desc->ddsCaps.dwCaps : 0;
    if (HRESULT r = _platformcheck(
            {PlatformCall::CreateSurface, caps, desc->dwWidth, desc->dwHeight, D3DDeviceKind::Rgb});
        r != DD_OK) {
        return r;
    }
    Surface* surface = nullptr;
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        surface = new Surface(0, 0);
        surface->SetPrimary(true);
    } else {
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
            desc->dwWidth == 0 || desc->dwHeight == 0) {
            return DDERR_INVALIDPARAMS;
        }
        if (desc->dwWidth > 16384 || desc->dwHeight > 16384) return DDERR_TOOBIGSIZE;
        if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0 && desc->ddpfPixelFormat.dwRGBBitCount == 0) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        surface = new Surface(static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight));
        // The pixels stay 5-5-5 whatever format was asked for; the format is kept as asked.
        if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0) surface->SetPixelFormat(desc->ddpfPixelFormat);
    }
    surface->SetCaps(caps);
    surface->SetOwner(this);
    surface->SetDeleteOnRelease(true);
    *out = surface;
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(uint32_t caps, const PALETTEENTRY* entries, DirectDrawPalette** out,
                                  void*) {
    if (out == nullptr || entries == nullptr || (caps & (DDPCAPS_4BIT | DDPCAPS_8BIT)) == 0)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreatePalette, caps, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK)
        return r;
    DirectDrawPalette* palette = new DirectDrawPalette(caps, entries);
    palette->SetDeleteOnRelease(true);
    *out = palette;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(uint32_t flags, DirectDrawClipper** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateClipper, flags, 0, 0, D3DDeviceKind::Rgb});
        r != DD_OK)
        return r;
    *out = new DirectDrawClipper();
    return DD_OK;
}

HRESULT DirectDraw::QueryDirect3D(Direct3D** out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    if (direct3d == nullptr) direct3d = new Direct3D(this);
    direct3d->AddRef();
    *out = direct3d;
    return DD_OK;
}

ULONG DirectDraw::AddRef() {
    return ++references;
}
ULONG DirectDraw::Release() {
    return ReleaseObject(this, references, true);
}

HRESULT DirectDrawClipper::SetHWnd(uint32_t, void* w) {
    window = w;
    return DD_OK;
}
ULONG DirectDrawClipper::AddRef() {
    return ++references;
}
ULONG DirectDrawClipper::Release() {
    return ReleaseObject(this, references, true);
}

HRESULT Direct3D::CreateDevice(D3DDeviceKind kind, Surface* target, Direct3DDevice** out) {
    if (out == nullptr || target == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateDevice, target->Caps(),
                                    static_cast<uint32_t>(target->Width()),
                                    static_cast<uint32_t>(target->Height()), kind});
        r != DD_OK) {
        return r;
    }
    if (kind == D3DDeviceKind::Hal) {
        if (!Hardware3D) return DDERR_NODIRECTDRAWHW;
        if ((target->Caps() & DDSCAPS_3DDEVICE) == 0 || (target->Caps() & DDSCAPS_SYSTEMMEMORY) != 0) {
            return DDERR_INVALIDCAPS;
        }
    }
    Direct3DDevice* device = new Direct3DDevice(target, nullptr, kind);
    device->SetDeleteOnRelease(true);
    *out = device;
    return D3D_OK;
}

HRESULT Direct3D::CreateViewport(Direct3DViewport** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateViewport, 0, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK)
        return r;
    Direct3DViewport* viewport = new Direct3DViewport();
    viewport->SetDeleteOnRelease(true);
    *out = viewport;
    return D3D_OK;
}

HRESULT Direct3D::CreateMaterial(Direct3DMaterial** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateMaterial, 0, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK)
        return r;
    Direct3DMaterial* material = new Direct3DMaterial();
    material->SetDeleteOnRelease(true);
    *out = material;
    return D3D_OK;
}

ULONG Direct3D::AddRef() {
    return ++references;
}
ULONG Direct3D::Release() {
    return ReleaseObject(this, references, true);
}
