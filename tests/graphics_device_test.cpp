/*
 * Checks that _initdevice builds the DirectDraw and Direct3D globals in a fixed order, retries
 * certain surfaces in system memory, and leaves nothing behind when a step fails. Platform calls
 * are reported to Hook, which logs them in Calls and lets Rule choose their result, so a test sets
 * Rule before _initdevice to make a chosen call fail. Trace output arrives through Collect in
 * Lines, and TraceNumbers reduces it to the numbers that identify the steps. The fixture resets
 * these shared variables around each test. The last two tests use the finished device to present
 * and to draw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/trace.h"

namespace {

std::vector<PlatformCallInfo> Calls;
// Decides the result of each reported call; while it is empty, every call gets DD_OK and goes
// ahead.
std::function<HRESULT(const PlatformCallInfo&)> Rule;
std::vector<std::string> Lines;

HRESULT Hook(const PlatformCallInfo& info) {
    // The call is logged before the rule is asked, so refused attempts appear in Calls as well.
    Calls.push_back(info);
    return Rule ? Rule(info) : DD_OK;
}
void Collect(const char* line) {
    // Copies the text into a string of its own, so Lines does not depend on the caller's buffer
    // lasting.
    Lines.emplace_back(line);
}

// Every test starts with nothing made and a hook that records the platform calls.
class GraphicsDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        // Everything is emptied before the hook and listener go in, so nothing from an earlier
        // test is counted.
        Calls.clear();
        Lines.clear();
        Rule = nullptr;
        SetPlatformFailureHook(Hook);
        SetTraceListener(Collect);
    }
    void TearDown() override {
        // Releases whatever is still there, also after an assertion has ended a test early, and
        // does so while the hook and listener are still in place.
        _releasedevice();
        SetPlatformFailureHook(nullptr);
        SetTraceListener(nullptr);
        Rule = nullptr;
    }
};

// The numbers traced, in order: each line ends "::i ::<number>\t\n".
std::vector<int> TraceNumbers() {
    std::vector<int> numbers;
    for (const std::string& line : Lines) {
        // Searches from the end, because the message text comes first in the line. The marker is 6
        // characters long, so the number starts at at + 6, and stoi stops at the tab: "::i
        // ::122\t\n" gives 122. A line without the marker gives -1, which makes the comparison in
        // the test fail.
        const std::size_t at = line.rfind("::i ::");
        numbers.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 6)));
    }
    return numbers;
}

bool Starts(const std::string& text, const char* prefix) {
    // With a start position of 0, rfind can match only at the beginning, so this is a plain prefix
    // test.
    return text.rfind(prefix, 0) == 0;
}

// Used after a release and after a failed set-up, which must both end in this state. A new global
// made by _initdevice belongs in this list too, or the failure tests will not notice when it is
// left behind.
void ExpectAllReleased() {
    EXPECT_EQ(DirectDrawObject, nullptr);
    EXPECT_EQ(PrimarySurface, nullptr);
    EXPECT_EQ(BackBuffer, nullptr);
    EXPECT_EQ(SpriteSheet, nullptr);
    EXPECT_EQ(ScratchSurface, nullptr);
    EXPECT_EQ(BackdropSurface, nullptr);
    EXPECT_EQ(WindowClipper, nullptr);
    EXPECT_EQ(Direct3DObject, nullptr);
    EXPECT_EQ(Device3D, nullptr);
    EXPECT_EQ(Viewport3D, nullptr);
    EXPECT_EQ(EffectMaterial, nullptr);
    EXPECT_EQ(EffectTexture.GetSurface(), nullptr);
    EXPECT_EQ(EffectTexture.source, nullptr);
    EXPECT_EQ(EffectTextureHandle, 0u);
    EXPECT_EQ(EffectMaterialHandle, 0u);
}

bool IsSurface(const PlatformCallInfo& c, uint32_t width, uint32_t height) {
    // Size alone identifies a surface, since the ones made with a size in set-up all differ in it.
    // The caps are left out, so a retry in system memory matches as well.
    return c.call == PlatformCall::CreateSurface && c.width == width && c.height == height;
}

TEST_F(GraphicsDevice, SetUpMakesEveryObject) {
    ASSERT_EQ(_initdevice(), 1);
    ASSERT_NE(PrimarySurface, nullptr);
    EXPECT_TRUE(PrimarySurface->IsPrimary());
    struct Expected {
        Surface* surface;
        int width, height;
        uint32_t caps;
    };
    const Expected surfaces[] = {
        {BackBuffer, 256, 362, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE},
        {SpriteSheet, 512, 256, DDSCAPS_OFFSCREENPLAIN},
        {ScratchSurface, 256, 32, DDSCAPS_OFFSCREENPLAIN},
        {BackdropSurface, 256, 320, DDSCAPS_OFFSCREENPLAIN},
    };
    for (const Expected& e : surfaces) {
        ASSERT_NE(e.surface, nullptr);
        EXPECT_EQ(e.surface->Width(), e.width);
        EXPECT_EQ(e.surface->Height(), e.height);
        EXPECT_EQ(e.surface->Caps(), e.caps);
        // Starts at 1, so the zeros checked below must come from the surface: black is its key
        // colour.
        DDCOLORKEY key{1, 1};
        ASSERT_EQ(e.surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
        EXPECT_EQ(key.dwColorSpaceHighValue, 0u);
    }
    ASSERT_NE(Device3D, nullptr);
    EXPECT_EQ(Device3D->Target(), BackBuffer);
    EXPECT_EQ(Device3D->Kind(), D3DDeviceKind::Rgb);  // no 3D hardware here
    EXPECT_EQ(Device3D->CurrentViewport(), Viewport3D);
    D3DVIEWPORT2 viewport{};
    ASSERT_EQ(Viewport3D->GetViewport2(&viewport), D3D_OK);
    EXPECT_EQ(viewport.dwSize, 44u);
    EXPECT_EQ(viewport.dwWidth, 256u);
    EXPECT_EQ(viewport.dwHeight, 362u);
    EXPECT_EQ(viewport.dvClipX, -1.0f);
    // The clip volume keeps pixels square: 2.0 across 256 pixels is 128 pixels a unit, so 362
    // pixels need 2.828125, and the top edge lies at half of that, 1.4140625.
    EXPECT_EQ(viewport.dvClipY, 1.4140625f);
    EXPECT_EQ(viewport.dvClipWidth, 2.0f);
    EXPECT_EQ(viewport.dvClipHeight, 2.828125f);
    EXPECT_EQ(viewport.dvMaxZ, 1.0f);
    // Starts at a value none of the checks expects, so a read that stored nothing would be
    // noticed.
    uint32_t state = 99;
    Device3D->GetRenderState(D3DRENDERSTATE_ZENABLE, &state);
    EXPECT_EQ(state, 0u);
    Device3D->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &state);
    EXPECT_EQ(state, 0u);
    Device3D->GetRenderState(D3DRENDERSTATE_SHADEMODE, &state);
    EXPECT_EQ(state, D3DSHADE_FLAT);

    ASSERT_NE(EffectTexture.GetSurface(), nullptr);
    EXPECT_EQ(EffectTexture.GetSurface()->Width(), 256);
    EXPECT_EQ(EffectTexture.GetSurface()->Height(), 256);
    EXPECT_NE(EffectTextureHandle, 0u);
    // The handle must lead back to the texture's own surface, as drawing refers to the texture by
    // handle only.
    EXPECT_EQ(Device3D->TextureOf(EffectTextureHandle), EffectTexture.GetSurface());
    EXPECT_NE(EffectMaterialHandle, 0u);
    D3DMATERIAL material{};
    ASSERT_EQ(EffectMaterial->GetMaterial(&material), D3D_OK);
    EXPECT_EQ(material.dwSize, 80u);
    // The material carries the texture's handle, so the texture has to exist before the material
    // is filled in.
    EXPECT_EQ(material.hTexture, EffectTextureHandle);
    EXPECT_EQ(material.dwRampSize, 16u);
    EXPECT_EQ(material.diffuse.r, 1.0f);
    EXPECT_EQ(material.diffuse.a, 0.0f);
    EXPECT_NE(WindowClipper, nullptr);

    // The two viewport steps are traced although they worked.
    ASSERT_EQ(Lines.size(), 2u);
    for (const std::string& line : Lines) EXPECT_EQ(line, "DD_OK,//\t\t\t要求は成功し完了した。 ::i ::0\t\n");
}

TEST_F(GraphicsDevice, SetUpRunsInItsFixedOrder) {
    ASSERT_EQ(_initdevice(), 1);
    std::vector<std::string> order;
    for (const PlatformCallInfo& c : Calls) {
        switch (c.call) {
            case PlatformCall::DirectDrawCreate:
                order.push_back("DirectDrawCreate");
                break;
            case PlatformCall::SetCooperativeLevel:
                order.push_back("SetCooperativeLevel");
                break;
            case PlatformCall::CreateSurface:
                // The primary surface is recognised by its flag and the others by size, which
                // gives each surface its own name in the list.
                order.push_back((c.caps & DDSCAPS_PRIMARYSURFACE) != 0
                                    ? "primary"
                                    : std::to_string(c.width) + "x" + std::to_string(c.height));
                break;
            case PlatformCall::CreateDevice:
                order.push_back("device " + std::to_string(static_cast<int>(c.deviceKind)));
                break;
            case PlatformCall::CreateViewport:
                order.push_back("CreateViewport");
                break;
            case PlatformCall::SetViewport2:
                order.push_back("SetViewport2");
                break;
            case PlatformCall::SetCurrentViewport:
                order.push_back("SetCurrentViewport");
                break;
            case PlatformCall::CreateMaterial:
                order.push_back("CreateMaterial");
                break;
            case PlatformCall::CreateClipper:
                order.push_back("CreateClipper");
                break;
            case PlatformCall::CreatePalette:
                order.push_back("CreatePalette");
                break;
        }
    }
    // The two device entries are two attempts: without 3D hardware the first kind is refused and
    // the second is kept. The order also shows dependencies, such as the back buffer before the
    // device that draws into it and the effect texture before the material.
    const std::vector<std::string> expected = {"DirectDrawCreate",
                                               "SetCooperativeLevel",
                                               "primary",
                                               "256x362",
                                               "device 0",
                                               "device 1",
                                               "CreateViewport",
                                               "SetViewport2",
                                               "SetCurrentViewport",
                                               "256x256",
                                               "CreatePalette",
                                               "CreateMaterial",
                                               "512x256",
                                               "256x32",
                                               "256x320",
                                               "CreateClipper"};
    EXPECT_EQ(order, expected);
}

TEST_F(GraphicsDevice, BackBufferWithoutVideoMemoryIsMadeInSystemMemory) {
    // Refuses only surfaces that ask for 3D use. The retry drops that flag and asks for system
    // memory instead, so it passes.
    Rule = [](const PlatformCallInfo& c) {
        return c.call == PlatformCall::CreateSurface && (c.caps & DDSCAPS_3DDEVICE) != 0
                   ? DDERR_OUTOFVIDEOMEMORY
                   : DD_OK;
    };
    ASSERT_EQ(_initdevice(), 1);
    EXPECT_EQ(BackBuffer->Caps(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    ASSERT_GE(Lines.size(), 1u);
    EXPECT_TRUE(Starts(Lines[0], "DDERR_OUTOFVIDEOMEMORY  ,// ")) << Lines[0];
    // 122 marks the refused first attempt at the back buffer; the two zeros are the viewport
    // steps, which are traced on success too.
    EXPECT_EQ(TraceNumbers(), (std::vector<int>{122, 0, 0}));
    // The device kinds are still tried on it, in order.
    std::vector<D3DDeviceKind> kinds;
    for (const PlatformCallInfo& c : Calls) {
        if (c.call != PlatformCall::CreateDevice) continue;
        kinds.push_back(c.deviceKind);
        // For a CreateDevice call the reported caps are those of the surface it is to draw into,
        // which shows that the replacement was used.
        EXPECT_EQ(c.caps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    }
    EXPECT_EQ(kinds, (std::vector<D3DDeviceKind>{D3DDeviceKind::Hal, D3DDeviceKind::Rgb}));
    EXPECT_EQ(Device3D->Target(), BackBuffer);
}

TEST_F(GraphicsDevice, ScratchRetryPutsTheBackdropInSystemMemoryAtOnce) {
    Rule = [](const PlatformCallInfo& c) {
        // Only the attempt without the system memory flag fails, so the second try at the strip
        // succeeds.
        return IsSurface(c, 256, 32) && (c.caps & DDSCAPS_SYSTEMMEMORY) == 0 ? DDERR_OUTOFVIDEOMEMORY : DD_OK;
    };
    ASSERT_EQ(_initdevice(), 1);
    EXPECT_EQ(ScratchSurface->Caps(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(BackdropSurface->Caps(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    // The viewport steps run before the strip is made, so their zeros stand ahead of its 110.
    EXPECT_EQ(TraceNumbers(), (std::vector<int>{0, 0, 110}));
    int backdropAttempts = 0;
    for (const PlatformCallInfo& c : Calls) backdropAttempts += IsSurface(c, 256, 320);
    // A single attempt shows that the backdrop was asked for in system memory straight away,
    // without a first try like the strip's.
    EXPECT_EQ(backdropAttempts, 1);
}

// One way for set-up to fail: which calls are refused, and the numbers that must then be traced,
// in order.
struct FailureCase {
    const char* name;
    std::function<bool(const PlatformCallInfo&)> fails;
    // Empty where the failure itself traces nothing and comes before the viewport steps, as with
    // the device kinds.
    std::vector<int> traces;
    std::size_t okLines;  // leading lines of steps that worked (DD_OK); the rest carry the failure
};

TEST_F(GraphicsDevice, EachFailureTracesItsNumbersAndReleasesEverything) {
    // The cases follow the order of set-up, so later ones have more objects to release. Those
    // named "twice" match on size and so refuse the retry too, which gives two numbers, such as
    // 122 and then 422. The strip and the backdrop share 110 and 111, so the numbers alone do not
    // tell them apart.
    const FailureCase cases[] = {
        {"DirectDrawCreate",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::DirectDrawCreate; },
         {2},
         0},
        {"SetCooperativeLevel",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::SetCooperativeLevel; },
         {3},
         0},
        {"primary surface",
         [](const PlatformCallInfo& c) {
             return c.call == PlatformCall::CreateSurface && (c.caps & DDSCAPS_PRIMARYSURFACE);
         },
         {12},
         0},
        {"back buffer twice",
         [](const PlatformCallInfo& c) { return IsSurface(c, 256, 362); },
         {122, 422},
         0},
        {"every device kind",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::CreateDevice; },
         {},
         0},
        {"viewport", [](const PlatformCallInfo& c) { return c.call == PlatformCall::CreateViewport; }, {}, 0},
        {"SetViewport2",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::SetViewport2; },
         {0},
         0},
        {"SetCurrentViewport",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::SetCurrentViewport; },
         {0, 0},
         1},
        {"effect texture", [](const PlatformCallInfo& c) { return IsSurface(c, 256, 256); }, {0, 0}, 2},
        {"material",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::CreateMaterial; },
         {0, 0},
         2},
        {"sprite sheet twice",
         [](const PlatformCallInfo& c) { return IsSurface(c, 512, 256); },
         {0, 0, 100, 101},
         2},
        {"scratch strip twice",
         [](const PlatformCallInfo& c) { return IsSurface(c, 256, 32); },
         {0, 0, 110, 111},
         2},
        {"backdrop twice",
         [](const PlatformCallInfo& c) { return IsSurface(c, 256, 320); },
         {0, 0, 110, 111},
         2},
        {"clipper",
         [](const PlatformCallInfo& c) { return c.call == PlatformCall::CreateClipper; },
         {0, 0, 555},
         2},
    };
    for (const FailureCase& c : cases) {
        // The fixture runs only once for the whole table, so the lines of the previous case are
        // dropped here.
        Lines.clear();
        Rule = [&c](const PlatformCallInfo& info) { return c.fails(info) ? DDERR_OUTOFMEMORY : DD_OK; };
        EXPECT_EQ(_initdevice(), 0) << c.name;
        EXPECT_EQ(TraceNumbers(), c.traces) << c.name;
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            // Failures carry their own code; the viewport steps that worked read DD_OK.
            EXPECT_TRUE(Starts(Lines[i], i < c.okLines ? "DD_OK," : "DDERR_OUTOFMEMORY  ,// "))
                << c.name << ": " << Lines[i];
        }
        // No _releasedevice call comes before this, so the failed _initdevice must have released
        // everything itself.
        ExpectAllReleased();
    }
}

// Release must cope with globals that are already null, because the fixture calls it after every
// test, including those that released the device themselves or whose set-up failed.
TEST_F(GraphicsDevice, ReleasingTwiceOrBeforeSetUpIsHarmless) {
    _releasedevice();
    ExpectAllReleased();
    ASSERT_EQ(_initdevice(), 1);
    _releasedevice();
    ExpectAllReleased();
    _releasedevice();
    ExpectAllReleased();
    ASSERT_EQ(_initdevice(), 1);  // and set-up works again afterwards
}

TEST_F(GraphicsDevice, BlitToThePrimarySurfacePresentsTheBackBuffer) {
    HeadlessHost host;
    SetHost(&host);
    ASSERT_EQ(_initdevice(), 1);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xFFFFFF;
    ASSERT_EQ(BackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // 356 - 100 is 256 and 462 - 100 is 362, the size of the back buffer, so the picture is
    // presented without scaling.
    RECT client{100, 100, 356, 462};
    ASSERT_EQ(PrimarySurface->Blt(&client, BackBuffer, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(host.PresentCount(), 1u);
    EXPECT_EQ(host.FrameWidth(), 256);
    EXPECT_EQ(host.FrameHeight(), 362);
    // Index 361 * 256 + 255 is the bottom right pixel, so the whole frame must have arrived.
    // 0x7FFF is white with 5 bits for each colour.
    EXPECT_EQ(host.FramePixels()[361 * 256 + 255], 0x7FFF);
    // The host is a local variable, so it must be detached before it goes out of scope; the
    // fixture releases the device only later.
    SetHost(nullptr);
}

TEST_F(GraphicsDevice, EffectQuadsDrawIntoTheBackBuffer) {
    ASSERT_EQ(_initdevice(), 1);
    // A texel of the effect texture that is not the key, drawn opaque at (10, 20).
    Surface& texture = *EffectTexture.GetSurface();
    int tx = -1;
    int ty = -1;
    // Takes the first texel in row order that is not black. Black is the key colour and would not
    // be drawn, so it could not prove anything. Setting tx ends both loops.
    for (int y = 0; y < 256 && tx < 0; ++y)
        for (int x = 0; x < 256 && tx < 0; ++x)
            if (texture.At(x, y) != 0) {
                tx = x;
                ty = y;
            }
    ASSERT_GE(tx, 0) << "the effect texture is all black";
    Device3D->BeginScene();
    Device3D->SetLightState(D3DLIGHTSTATE_MATERIAL, EffectMaterialHandle);
    Device3D->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, EffectTextureHandle);
    // The vertex colour has full alpha, so this blend takes all of the source and nothing of the
    // destination, and the texel should arrive unchanged.
    Device3D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    Device3D->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    Device3D->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Device3D->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    Device3D->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
    // Texture coordinates run from 0 to 1 over 256 texels, so d is the width of one texel and the
    // quad maps exactly one texel onto one pixel.
    const float u = tx / 256.0f;
    const float v = ty / 256.0f;
    const float d = 1 / 256.0f;
    D3DTLVERTEX quad[4] = {{10, 20, 1, 0.1f, 0xFFFFFFFF, 0, u, v},
                           {11, 20, 1, 0.1f, 0xFFFFFFFF, 0, u + d, v},
                           {10, 21, 1, 0.1f, 0xFFFFFFFF, 0, u, v + d},
                           {11, 21, 1, 0.1f, 0xFFFFFFFF, 0, u + d, v + d}};
    ASSERT_EQ(Device3D->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, quad, 4, D3DDP_WAIT), D3D_OK);
    Device3D->EndScene();
    EXPECT_EQ(BackBuffer->At(10, 20), texture.At(tx, ty));
    // The quad spans x 10 to 11, and its right edge is not drawn, so the neighbouring pixel keeps
    // the black of the back buffer.
    EXPECT_EQ(BackBuffer->At(11, 20), 0);
}

}  // namespace
