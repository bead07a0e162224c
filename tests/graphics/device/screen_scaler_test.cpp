// The screen device's Direct3D scaler on fake caps and fake surfaces: the texture size, the
// texture's format, the quad, each failing step, and a canvas frame drawn through it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "framework/system/report_values.h"
#include "graphics/device/screen_device.h"
#include "graphics/screen/game_screen_device.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/support/fake_dd_surface.h"
#include "tests/support/fake_direct3d_device.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::FakeDdSurface;

// The red mask here is the one the format test expects in the descriptor of the first texture
// request.
DDPIXELFORMAT Xrgb() { return testsupport::RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0); }

DDPIXELFORMAT Palette8() {
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.dwRGBBitCount = 8;
    return f;
}

// An IDirectDraw7 that gives the logging Direct3D and makes textures as the test says.
class ScalerDirectDraw {
    // This must stay the first member, and the class must have no virtual functions: a COM caller
    // reads the method table pointer from the first bytes of the object, and Interface() hands out
    // this very address.
    void* const* m_table;

public:
    // The table index is the method's position in IDirectDraw7: 0 to 2 are the IUnknown methods, 6
    // is CreateSurface, 20 is SetCooperativeLevel. The slots left out stay null, so code under
    // test that starts to call another method crashes until its slot is filled here. The table is
    // static and shared by all instances, which is harmless because each entry reaches its state
    // through self.
    explicit ScalerDirectDraw(testsupport::LoggingDirect3D* direct3D) : m_direct3D(direct3D) {
        static void* table[21] = {};
        table[0] = reinterpret_cast<void*>(&QueryInterface);
        table[1] = reinterpret_cast<void*>(&AddRef);
        table[2] = reinterpret_cast<void*>(&Release);
        table[6] = reinterpret_cast<void*>(&CreateSurface);
        table[11] = reinterpret_cast<void*>(&GetCaps);
        table[19] = reinterpret_cast<void*>(&RestoreDisplayMode);
        table[20] = reinterpret_cast<void*>(&SetCooperativeLevel);
        m_table = table;
    }
    // No reference is taken for the caller; the fake's lifetime is that of the fixture that holds
    // it.
    IDirectDraw7* Interface() { return reinterpret_cast<IDirectDraw7*>(this); }

    bool refuseDirect3D = false;
    // Answers CreateSurface (null: refused).
    std::function<FakeDdSurface*(const DDSURFACEDESC2&)> make;
    // Holds a copy of each descriptor in call order, refused requests included, so its size is the
    // number of attempts.
    std::vector<DDSURFACEDESC2> asked;
    // Owns the surfaces that make returned. They outlive the device's last release, so a test can
    // still read a reference count of 0 from them.
    std::vector<std::unique_ptr<FakeDdSurface>> made;

private:
    // The requested interface id is ignored: whatever is asked for, the answer is the Direct3D
    // fake. No reference is added here, and on refusal the out pointer is left untouched.
    static HRESULT __stdcall QueryInterface(ScalerDirectDraw* self, REFIID, void** out) {
        if (self->refuseDirect3D) return E_NOINTERFACE;
        *out = self->m_direct3D;
        return S_OK;
    }
    // The counts are constants, and nothing is ever deleted by a release. Balance of the
    // DirectDraw references is therefore not something these tests can detect.
    static ULONG __stdcall AddRef(ScalerDirectDraw*) { return 2; }
    static ULONG __stdcall Release(ScalerDirectDraw*) { return 1; }
    static HRESULT __stdcall GetCaps(ScalerDirectDraw*, DDCAPS*, DDCAPS*) { return DDERR_GENERIC; }
    static HRESULT __stdcall RestoreDisplayMode(ScalerDirectDraw*) { return DD_OK; }
    static HRESULT __stdcall SetCooperativeLevel(ScalerDirectDraw*, HWND, DWORD) { return DD_OK; }
    // The request is recorded before it is answered, so a refusal counts as well. A surface from
    // make must come from new, because made takes ownership of it; an empty make or a null answer
    // becomes DDERR_INVALIDPIXELFORMAT with the out pointer unwritten.
    static HRESULT __stdcall CreateSurface(ScalerDirectDraw* self, DDSURFACEDESC2* desc, IDirectDrawSurface7** out,
                                           IUnknown*) {
        self->asked.push_back(*desc);
        FakeDdSurface* s = self->make ? self->make(*desc) : nullptr;
        if (!s) return DDERR_INVALIDPIXELFORMAT;
        self->made.emplace_back(s);
        *out = s->Interface();
        return DD_OK;
    }
    // Borrowed, so the Direct3D fake has to outlive this object.
    testsupport::LoggingDirect3D* m_direct3D;
};

// Each limit applies to width and height alike; a test that needs them to differ changes one field
// afterwards.
D3DDEVICEDESC7 Caps(DWORD textureCaps, DWORD minimum, DWORD maximum) {
    D3DDEVICEDESC7 caps = {};
    caps.dpcTriCaps.dwTextureCaps = textureCaps;
    caps.dwMinTextureWidth = caps.dwMinTextureHeight = minimum;
    caps.dwMaxTextureWidth = caps.dwMaxTextureHeight = maximum;
    return caps;
}

// Calls ScalerTextureSize directly, with no device. Result 0 means a size was found, 5 that the
// needed size exceeds the device's maximum.
TEST(ScreenScaler, TextureSizeFollowsTheDeviceCaps) {
    struct Row {
        const char* name;
        DWORD textureCaps, minimum, maximum;
        bool powerOfTwo;
        std::int32_t gw, gh, result, w, h;
    };
    // Each side is rounded up on its own: 640x480 becomes 1024x512, while 800x600 becomes
    // 1024x1024. Square textures take the larger side, so 300x100 with both rules gives 512x512.
    // The maximum is compared after rounding: 800 becomes 1024, above 512. In the last row 800
    // exceeds 799 by one while 600 fits, so one side too large is enough to fail.
    const Row rows[] = {
        {"game size", 0, 1, 2048, false, 800, 600, 0, 800, 600},
        {"powers of two asked by the device", D3DPTEXTURECAPS_POW2, 1, 2048, false, 800, 600, 0, 1024, 1024},
        {"powers of two by the setting", 0, 1, 2048, true, 640, 480, 0, 1024, 512},
        {"square", D3DPTEXTURECAPS_SQUAREONLY, 1, 2048, false, 640, 480, 0, 640, 640},
        {"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 1, 2048, false, 300, 100, 0,
         512, 512},
        {"raised to the minimum", 0, 256, 2048, false, 100, 50, 0, 256, 256},
        {"exact powers stay", D3DPTEXTURECAPS_POW2, 1, 1024, false, 1024, 512, 0, 1024, 512},
        {"above the maximum", D3DPTEXTURECAPS_POW2, 1, 512, false, 800, 600, 5, 0, 0},
        {"above the maximum without rounding", 0, 1, 799, false, 800, 600, 5, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at zero because the failing rows expect 0x0 afterwards.
        SIZE size = {0, 0};
        EXPECT_EQ(row.result, ScalerTextureSize(Caps(row.textureCaps, row.minimum, row.maximum), row.gw, row.gh,
                                                row.powerOfTwo, size));
        EXPECT_EQ(row.w, size.cx);
        EXPECT_EQ(row.h, size.cy);
    }
}

// The member order matters. Each fake takes the address of the one before it, and device is a
// reference into screen, so screen must be declared first. Destruction runs in reverse, so the
// screen device goes away while the fakes it points to still exist.
struct ScalerFixture {
    testsupport::LoggingDirect3DDevice d3dDevice;
    testsupport::LoggingDirect3D direct3D{&d3dDevice};
    ScalerDirectDraw directDraw{&direct3D};
    FakeDdSurface back{8, 8, Xrgb()};
    // The program's screen device, whose report is read too.
    GameScreenDevice screen;
    ScreenDevice& device = screen.Device();

    // The caps ask for powers of two, so a 640x480 game gets a 1024x512 texture. They are set
    // before any CreateScaler call, and a test may still alter them in between.
    ScalerFixture(std::int32_t gw, std::int32_t gh) {
        d3dDevice.caps = Caps(D3DPTEXTURECAPS_POW2, 1, 2048);
        device.SetGameSize(gw, gh);
        device.AdoptDirectDraw(directDraw.Interface(), false);
        device.backSurface = back.Interface();
        // The pointer was stored directly, without an AddRef, so the count is raised by hand: one
        // for the fixture and one for the device.
        back.references = 2;
    }
};

// The float of vertex v, field f (24 bytes a vertex: x, y, z, rhw, u, v).
float Field(const std::vector<std::uint8_t>& bytes, int v, int f) {
    float value = 0;
    std::memcpy(&value, bytes.data() + v * 24 + f * 4, 4);
    return value;
}

// Each row runs CreateScaler on a new fixture, so reference counts and recorded requests start
// afresh. Rows that fail check the cleanup and stop there; the others go on to the report, the
// quad and ReleaseScaler.
TEST(ScreenScaler, TextureFormatsAndTheQuad) {
    struct Row {
        const char* name;
        bool accept32, defaultPalettised, letterbox;
        std::int32_t result;
        std::uint8_t is32;
        std::int32_t format;
        int creates;
    };
    // The creates column shows the fallback: one request when 32-bit is accepted, two when it is
    // refused and the driver's default format is tried. A palettised default is created but then
    // rejected with 7, so that texture has to be given back.
    const Row rows[] = {
        {"32-bit xRGB", true, false, false, 0, 1, kPixelFormatXrgb32, 1},
        {"32-bit refused: the default format", false, false, false, 0, 0, kPixelFormatRgb565, 2},
        {"default format palettised", false, true, false, 7, 0, 0, 2},
        {"letterbox destination", true, false, true, 0, 1, kPixelFormatXrgb32, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScalerFixture f(640, 480);
        f.directDraw.make = [&row](const DDSURFACEDESC2& d) -> FakeDdSurface* {
            EXPECT_EQ(DWORD{DDSCAPS_TEXTURE}, d.ddsCaps.dwCaps);
            EXPECT_EQ(1024u, d.dwWidth);
            EXPECT_EQ(512u, d.dwHeight);
            // A request with a pixel format is the 32-bit attempt; one without it leaves the
            // format to the driver. The size checks above run for both attempts.
            if (d.dwFlags & DDSD_PIXELFORMAT) {
                EXPECT_EQ(0xFF0000u, d.ddpfPixelFormat.dwRBitMask);
                return row.accept32 ? new FakeDdSurface(4, 4, Xrgb()) : nullptr;
            }
            return new FakeDdSurface(4, 4, row.defaultPalettised ? Palette8()
                                                                 : testsupport::RgbFormat(16, 0xF800, 0x7E0, 0x1F, 0));
        };
        if (row.letterbox) {
            // 640x480 in 1280x1024 is limited by the width: the factor is 2, giving a 1280x960
            // picture. This is where the larger quad below comes from.
            ASSERT_EQ(0, f.device.SetLetterbox(1280, 1024, false));
            f.device.letterboxInUse = 1;
        }
        EXPECT_EQ(row.result, f.device.CreateScaler());
        EXPECT_EQ(row.creates, static_cast<int>(f.directDraw.asked.size()));
        if (row.result != 0) {
            EXPECT_EQ(nullptr, f.device.scalerTexture);
            EXPECT_EQ(nullptr, f.device.scalerDevice);
            EXPECT_EQ(1, f.d3dDevice.references) << "the device is released again";
            EXPECT_EQ(0, f.directDraw.made.back()->references) << "the texture is released again";
            continue;
        }
        EXPECT_EQ(2, f.device.GetPresentMode());
        // The report says the presentation is Direct3D, with the scaler's texture.
        ReportScreenValues report;
        f.screen.FillReportValues(report);
        EXPECT_EQ(2, report.presentMode);
        EXPECT_EQ(1024u, report.presentTextureWidth);
        EXPECT_EQ(512u, report.presentTextureHeight);
        EXPECT_EQ(static_cast<std::uint32_t>(row.format), report.presentTextureFormat);
        // The canvas goes into a 32-bit texture's pixels directly; into any other through a
        // device context, as it does into every texture with the device-context setting.
        EXPECT_EQ(row.is32 != 0, report.directBlit);
        // Switches the setting on for a second report only; it is put back to 0 so the remaining
        // checks see the device as created.
        f.device.transferThroughDc = 1;
        ReportScreenValues throughDc;
        f.screen.FillReportValues(throughDc);
        EXPECT_FALSE(throughDc.directBlit);
        f.device.transferThroughDc = 0;
        EXPECT_EQ(row.is32, f.device.scalerTextureIs32Bit);
        EXPECT_EQ(row.format, f.device.scalerFormat);
        EXPECT_EQ(1024, f.device.scalerTextureSize.cx);
        const float w = row.letterbox ? 1280.0f : 640.0f;
        const float h = row.letterbox ? 960.0f : 480.0f;
        // The positions are shifted by half a pixel because Direct3D 7 puts pixel centres at whole
        // coordinates. The texture coordinates cover only the game's part of the texture: 640 /
        // 1024 = 0.625 and 480 / 512 = 0.9375. All these values are exact in a float, so plain
        // equality works. With a letterbox the quad still starts at the top left corner, without
        // an offset for the bars.
        const float expected[4][6] = {{-0.5f, -0.5f, 1, 1, 0, 0},
                                      {w - 0.5f, -0.5f, 1, 1, 0.625f, 0},
                                      {-0.5f, h - 0.5f, 1, 1, 0, 0.9375f},
                                      {w - 0.5f, h - 0.5f, 1, 1, 0.625f, 0.9375f}};
        for (int v = 0; v < 4; ++v)
            for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[v][i], f.device.scalerQuad[v][i]) << v << "," << i;
        // After the release the mode is no longer 2 and the device's count is back to the
        // fixture's own reference.
        f.device.ReleaseScaler();
        EXPECT_EQ(0, f.device.GetPresentMode() == 2);
        EXPECT_EQ(1, f.d3dDevice.references);
    }
}

// Results 1 to 6 follow the order of the steps in CreateScaler. Whichever step fails, all three
// scaler pointers must be null and the Direct3D device's count back at 1.
TEST(ScreenScaler, EachFailingStep) {
    struct Row {
        const char* name;
        std::function<void(ScalerFixture&)> arrange;
        std::int32_t result;
    };
    // Each row spoils one thing in a fixture that would otherwise succeed. In the "too large" row
    // only the width limit drops, to 256, while 640 needs 1024.
    const Row rows[] = {
        {"no back surface", [](ScalerFixture& f) { f.device.backSurface = nullptr; }, 1},
        {"no Direct3D", [](ScalerFixture& f) { f.directDraw.refuseDirect3D = true; }, 2},
        {"no HAL device", [](ScalerFixture& f) { f.direct3D.refuseDevice = true; }, 3},
        {"no caps", [](ScalerFixture& f) { f.d3dDevice.refuseCaps = true; }, 4},
        {"too large", [](ScalerFixture& f) { f.d3dDevice.caps.dwMaxTextureWidth = 256; }, 5},
        {"no texture", [](ScalerFixture& f) { f.directDraw.make = nullptr; }, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScalerFixture f(640, 480);
        f.directDraw.make = [](const DDSURFACEDESC2&) { return new FakeDdSurface(4, 4, Xrgb()); };
        // Has to run after make is set, since the "no texture" row clears it again.
        row.arrange(f);
        EXPECT_EQ(row.result, f.device.CreateScaler());
        EXPECT_EQ(nullptr, f.device.scalerTexture);
        EXPECT_EQ(nullptr, f.device.scalerDevice);
        EXPECT_EQ(nullptr, f.device.scalerDirect3D);
        EXPECT_EQ(1, f.d3dDevice.references);
    }
}

// Takes one frame from the canvas through the texture and the quad to the primary surface, once
// for each filter, then repeats the present for a paint and finally makes the draw fail.
TEST(ScreenScaler, CanvasFrameDrawnThroughTheQuad) {
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "linear" : "point");
        ScalerFixture f(16, 8);
        FakeDdSurface primary(8, 8, Xrgb());
        f.device.primarySurface = primary.Interface();
        primary.references = 2;
        // 16 and 8 are already powers of two, so the texture has exactly the canvas size.
        f.directDraw.make = [](const DDSURFACEDESC2&) { return new FakeDdSurface(16, 8, Xrgb()); };
        f.device.smoothScaling = smooth ? 1 : 0;
        f.device.displayState = 1;
        GdiScreen* canvas = nullptr;
        ASSERT_EQ(0, f.device.CreateGdiScreen(&canvas, 16, 8, 32, 0));
        ASSERT_EQ(0, f.device.AttachGameImage(canvas));
        ASSERT_EQ(0, f.device.CreateScaler());
        // One answer for the frame and one for the paint that follows.
        primary.presentAnswers = {DD_OK, DD_OK};
        ASSERT_EQ(0, f.device.Present());
        FakeDdSurface* texture = f.directDraw.made.back().get();
        EXPECT_GT(texture->locks, 0) << "the canvas went into the texture";
        ASSERT_EQ(1u, f.d3dDevice.draws.size());
        const auto& draw = f.d3dDevice.draws[0];
        EXPECT_EQ(D3DPT_TRIANGLESTRIP, draw.type);
        EXPECT_EQ(DWORD{D3DFVF_XYZRHW | D3DFVF_TEX1}, draw.format);
        EXPECT_EQ(4u, draw.count);
        EXPECT_EQ(DWORD{D3DDP_WAIT}, draw.flags);
        // Vertex 3 is the bottom right corner: x is 16 - 0.5 = 15.5, and u is 16 / 16 = 1 because
        // the canvas fills the texture.
        EXPECT_EQ(15.5f, Field(draw.bytes, 3, 0));
        EXPECT_EQ(1.0f, Field(draw.bytes, 3, 4));
        const DWORD filter = smooth ? D3DTFG_LINEAR : D3DTFG_POINT;
        const auto& calls = f.d3dDevice.calls;
        // Looks for a call anywhere in the log, so the order of the state settings is left open;
        // only the texture calls at both ends are fixed, below.
        auto has = [&calls](const testsupport::DeviceCall& c) {
            for (const auto& x : calls)
                if (x == c) return true;
            return false;
        };
        EXPECT_TRUE(has(testsupport::Stage(D3DTSS_MAGFILTER, filter)));
        EXPECT_TRUE(has(testsupport::Stage(D3DTSS_ADDRESS, D3DTADDRESS_CLAMP)));
        EXPECT_TRUE(has(testsupport::Render(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)));
        EXPECT_EQ(testsupport::DeviceCall::kTexture, calls.front().what);
        EXPECT_EQ(testsupport::DeviceCall::kTexture, calls.back().what);
        EXPECT_EQ(0u, calls.back().value) << "the texture is unset after the draw";
        ASSERT_EQ(1u, primary.presents.size());
        EXPECT_EQ(DWORD{DDBLT_ASYNC}, primary.presents[0].flags);

        // A paint (the display shown again) sends the drawn quad again without drawing anew.
        PAINTSTRUCT paint = {};
        paint.rcPaint = RECT{0, 0, 16, 8};
        ASSERT_EQ(S_OK, f.device.PresentRect(nullptr, paint));
        EXPECT_EQ(1u, f.d3dDevice.draws.size());
        ASSERT_EQ(2u, primary.presents.size());
        EXPECT_TRUE(EqualRect(&primary.presents[0].dest, &primary.presents[1].dest));
        // The frame is sent with DDBLT_ASYNC, the paint with DDBLT_WAIT.
        EXPECT_EQ(DWORD{DDBLT_WAIT}, primary.presents[1].flags);

        f.d3dDevice.refuseDraw = true;
        f.device.AttachGameImage(canvas);
        // This 3 is Present's own result code, separate from the 3 of CreateScaler.
        EXPECT_EQ(3, f.device.Present()) << "a failed draw";
        // The primary fake is declared after the fixture and so is destroyed before it; without
        // this the device would be left with a dangling pointer during its own destruction.
        f.device.primarySurface = nullptr;
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
