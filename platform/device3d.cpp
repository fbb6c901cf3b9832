#include "platform/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

PlatformFailureHook FailureHook = nullptr;
bool Hardware3D = false;

// The formats the software device lists, in its order.
constexpr DDPIXELFORMAT MakeFormat(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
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
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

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
            for (uint32_t d = 0; d < 32; ++d) table[s * 32 + d] = static_cast<uint8_t>(Mix(s, d, alpha, 255 - alpha));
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
    DDCOLORKEY key;  // the same as a key record
    uint32_t alpha;  // constant opacity (flat or uniform)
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

Pixels8 Splat(uint16_t value) { return Pixels8{value, value, value, value, value, value, value, value}; }

// A run of count texels laid over the target with the constant opacity, eight at a time,
// each channel (s * a + d * (255 - a) + 127) / 255 as the blend table has it (the division
// done as (v + 1 + (v >> 8)) >> 8, exact for every value a channel can reach).
template <bool Keyed>
void BlendRun(const Raster& r, uint16_t* out, const uint16_t* texels, int count) {
    // The key as one 16-bit test, (t - low) <= span; a key above every pixel value keys none.
    const bool anyKey = Keyed && r.keyLow <= 0xFFFF;
    const uint16_t low = static_cast<uint16_t>(anyKey ? r.keyLow : 0);
    const uint16_t span = static_cast<uint16_t>(anyKey ? std::min<uint32_t>(r.keyHigh, 0xFFFF) - r.keyLow : 0);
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
        const uint16_t* row = r.texels + static_cast<std::ptrdiff_t>(Wrap(v >> 16, r.texHeight, Pow2)) * r.texPitch;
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
        for (int x = x0; x <= x1; ++x, u += du) Put<Keyed, Mode>(r, out + x, row[Wrap(u >> 16, width, Pow2)], 0);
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

bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool Usable(const D3DTLVERTEX& v) {
    return std::isfinite(v.sx) && std::isfinite(v.sy) && std::fabs(v.sx) < CoordinateLimit &&
           std::fabs(v.sy) < CoordinateLimit && std::isfinite(v.tu) && std::isfinite(v.tv) &&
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

void SetPlatformFailureHook(PlatformFailureHook hook) { FailureHook = hook; }
void SetHardware3DAvailable(bool available) { Hardware3D = available; }

HRESULT _platformcheck(const PlatformCallInfo& info) { return FailureHook != nullptr ? FailureHook(info) : DD_OK; }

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
    if (HRESULT r = _platformcheck({PlatformCall::SetViewport2, 0, data->dwWidth, data->dwHeight, D3DDeviceKind::Rgb});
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

ULONG Direct3DViewport::AddRef() { return ++references; }
ULONG Direct3DViewport::Release() { return ReleaseObject(this, references, deleteOnRelease); }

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

ULONG Direct3DMaterial::AddRef() { return ++references; }
ULONG Direct3DMaterial::Release() { return ReleaseObject(this, references, deleteOnRelease); }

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

HRESULT Direct3DDevice::DrawPrimitive(uint32_t primitive, uint32_t vertexType, D3DTLVERTEX* vertices, uint32_t count,
                                      uint32_t) {
    if (vertexType != D3DVT_TLVERTEX || vertices == nullptr || count < 3) return DDERR_INVALIDPARAMS;
    if (primitive != D3DPT_TRIANGLESTRIP && primitive != D3DPT_TRIANGLELIST && primitive != D3DPT_TRIANGLEFAN) {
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
        for (uint32_t i = 0; i + 2 < count; i += 3) DrawTriangle(vertices[i], vertices[i + 1], vertices[i + 2], vertices[i]);
    } else {
        for (uint32_t i = 1; i + 1 < count; ++i) DrawTriangle(vertices[0], vertices[i], vertices[i + 1], vertices[i]);
    }
    return D3D_OK;
}

void Direct3DDevice::DrawTriangle(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c,
                                  const D3DTLVERTEX& flat) {
    if (!Usable(a) || !Usable(b) || !Usable(c)) return;
    // Positions snapped to a sixteenth of a pixel; pixels are sampled at whole coordinates.
    int64_t x[3] = {std::llround(a.sx * SubpixelOne), std::llround(b.sx * SubpixelOne), std::llround(c.sx * SubpixelOne)};
    int64_t y[3] = {std::llround(a.sy * SubpixelOne), std::llround(b.sy * SubpixelOne), std::llround(c.sy * SubpixelOne)};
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
        if (renderStates[D3DRENDERSTATE_COLORKEYENABLE] != 0 && texture->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK &&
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
    r.gouraudAlpha = !textureAlphaOnly && gouraud &&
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
    const SpanFunction span = PickSpan(keyed, pow2, mode);

    // Rows whose sample line crosses the triangle, clipped to the target.
    const Edge edges[3] = {MakeEdge(x[0], y[0], x[1], y[1]), MakeEdge(x[1], y[1], x[2], y[2]),
                           MakeEdge(x[2], y[2], x[0], y[0])};
    const int64_t minY = std::min({y[0], y[1], y[2]});
    const int64_t maxY = std::max({y[0], y[1], y[2]});
    const int64_t width = target->Width();
    const int64_t height = target->Height();
    int64_t firstRow = std::max<int64_t>(0, CeilDiv(minY, SubpixelOne));
    int64_t lastRow = std::min<int64_t>(height - 1, FloorDiv(maxY, SubpixelOne));
    // A sample (x, row) is inside an edge when a * 16x >= need(row) = threshold - c - b * 16 row.
    // A horizontal edge only limits the rows; the others bound x on the left (a > 0) or on the
    // right (a < 0), found per row as floor(N / D) with N stepping by a constant.
    BoundStepper bounds[3];
    int boundCount = 0;
    for (const Edge& e : edges) {
        const int64_t base = e.threshold - e.c;  // need at row 0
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
    software->dcmColorModel = kind == D3DDeviceKind::Hal ? 0 : (kind == D3DDeviceKind::Ramp ? D3DCOLOR_MONO : D3DCOLOR_RGB);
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

ULONG Direct3DDevice::AddRef() { return ++references; }
ULONG Direct3DDevice::Release() { return ReleaseObject(this, references, deleteOnRelease); }

// ---- the DirectDraw and Direct3D objects -----------------------------------------------

HRESULT DirectDrawCreate(void*, DirectDraw** object, void*) {
    if (object == nullptr) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::DirectDrawCreate, 0, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK) return r;
    *object = new DirectDraw();
    return DD_OK;
}

DirectDraw::~DirectDraw() {
    if (direct3d != nullptr) direct3d->Release();
}

HRESULT DirectDraw::SetCooperativeLevel(void*, uint32_t flags) {
    if (HRESULT r = _platformcheck({PlatformCall::SetCooperativeLevel, flags, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK) {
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
    if (HRESULT r = _platformcheck({PlatformCall::CreateSurface, caps, desc->dwWidth, desc->dwHeight, D3DDeviceKind::Rgb});
        r != DD_OK) {
        return r;
    }
    Surface* surface = nullptr;
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        surface = new Surface(0, 0);
        surface->SetPrimary(true);
    } else {
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->dwWidth == 0 ||
            desc->dwHeight == 0) {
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

HRESULT DirectDraw::CreatePalette(uint32_t caps, const PALETTEENTRY* entries, DirectDrawPalette** out, void*) {
    if (out == nullptr || entries == nullptr || (caps & (DDPCAPS_4BIT | DDPCAPS_8BIT)) == 0) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreatePalette, caps, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK) return r;
    DirectDrawPalette* palette = new DirectDrawPalette(caps, entries);
    palette->SetDeleteOnRelease(true);
    *out = palette;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(uint32_t flags, DirectDrawClipper** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateClipper, flags, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK) return r;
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

ULONG DirectDraw::AddRef() { return ++references; }
ULONG DirectDraw::Release() { return ReleaseObject(this, references, true); }

HRESULT DirectDrawClipper::SetHWnd(uint32_t, void* w) {
    window = w;
    return DD_OK;
}
ULONG DirectDrawClipper::AddRef() { return ++references; }
ULONG DirectDrawClipper::Release() { return ReleaseObject(this, references, true); }

HRESULT Direct3D::CreateDevice(D3DDeviceKind kind, Surface* target, Direct3DDevice** out) {
    if (out == nullptr || target == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateDevice, target->Caps(), static_cast<uint32_t>(target->Width()),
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
    if (HRESULT r = _platformcheck({PlatformCall::CreateViewport, 0, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK) return r;
    Direct3DViewport* viewport = new Direct3DViewport();
    viewport->SetDeleteOnRelease(true);
    *out = viewport;
    return D3D_OK;
}

HRESULT Direct3D::CreateMaterial(Direct3DMaterial** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT r = _platformcheck({PlatformCall::CreateMaterial, 0, 0, 0, D3DDeviceKind::Rgb}); r != DD_OK) return r;
    Direct3DMaterial* material = new Direct3DMaterial();
    material->SetDeleteOnRelease(true);
    *out = material;
    return D3D_OK;
}

ULONG Direct3D::AddRef() { return ++references; }
ULONG Direct3D::Release() { return ReleaseObject(this, references, true); }
