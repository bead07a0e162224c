/*
 * Draws flat screen-space shapes with Direct3D: textured quads, coloured rectangles, polygons and
 * triangles, each keeping its own vertices ready for DrawPrimitive. Setters write position, colour
 * and alpha straight into those vertices, so drawing only binds or unbinds the texture, sends the
 * states through the device's cache and submits the array. Position and size setters lay the shape
 * out upright again from the stored values, and the anchor and transform methods start from that
 * layout too, so a rotation lasts only until the next layout. Textured quads borrow their texture
 * and must be told through ForgetSurface when it goes.
 */
#include "graphics/device/primitive_sprites.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/util/lookup_report.h"
#include "graphics/compose/math_tables.h"
#include "graphics/device/direct3d_device.h"
#include "graphics/interfaces/texture.h"
#include "graphics/surfaces/texture_image.h"
#include "graphics/surfaces/texture_screen.h"

// DrawPrimitive steps through the array by the size its format flags imply, so padding or an added
// field would garble each vertex after the first.
static_assert(sizeof(TexturedVertex) == 28, "the textured vertex format is 28 bytes");
static_assert(sizeof(ColouredVertex) == 20, "the coloured vertex format is 20 bytes");

namespace {

std::uint8_t ClampByte(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

DWORD WithRgb(DWORD diffuse, std::uint32_t rgb) { return (diffuse & 0xFF000000u) | (rgb & 0x00FFFFFFu); }
// Replaces the top byte and keeps the colour; out-of-range alpha is held, so 300 becomes 255 and
// -5 becomes 0.
DWORD WithAlpha(DWORD diffuse, std::int32_t alpha) {
    return (diffuse & 0x00FFFFFFu) | (static_cast<DWORD>(ClampByte(alpha)) << 24);
}

template <class Vertex>
void Reset(Vertex& v) {
    // An rhw of 1 means already transformed with no perspective, and opaque white leaves a
    // modulated texture unchanged.
    v = Vertex{};
    v.rhw = 1.0f;
    v.diffuse = 0xFFFFFFFFu;
}

template <class Vertex>
void LayRect(Vertex* v, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = static_cast<float>(x + w);
    const float bottom = static_cast<float>(y + h);
    // Corner order is top left, top right, bottom left, bottom right, as a four-vertex triangle
    // strip needs. The per-corner colour and alpha setters use the same indices.
    v[0].x = left, v[0].y = top;
    v[1].x = right, v[1].y = top;
    v[2].x = left, v[2].y = bottom;
    v[3].x = right, v[3].y = bottom;
}

// The pivot as an offset from the top left corner: 1 top right, 2 bottom left, 3 bottom right, 4
// centre, anything else top left.
POINT CornerPivot(std::int32_t pivot, std::int32_t w, std::int32_t h) {
    switch (pivot) {
        case 1: return POINT{w, 0};
        case 2: return POINT{0, h};
        case 3: return POINT{w, h};
        case 4: return POINT{w >> 1, h >> 1};
        default: return POINT{0, 0};
    }
}

// Turns the vertices about (ox, oy) by angle (1/512 turns) with the 16.16 cosine table; 64-bit
// products keep coordinates beyond +-32767 right. False without the tables.
template <class Vertex>
bool Rotate(Vertex* v, std::int32_t count, std::int32_t ox, std::int32_t oy, std::int32_t angle) {
    if (!g_mathTables) return false;
    const std::int32_t* cosine = g_mathTables->CosFixed();
    // Masking with 511 wraps negative and large angles. The second lookup, a quarter turn on,
    // yields minus the sine: for angle 128, c is 0 and s is -65536, so the offset (10, 0) becomes
    // (0, -10), an anticlockwise turn on a screen whose y grows downwards.
    const std::int64_t c = cosine[(-angle) & 511];
    const std::int64_t s = cosine[(-angle - 128) & 511];
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t dx = static_cast<std::int32_t>(v[i].x) - static_cast<std::int64_t>(ox);
        const std::int64_t dy = static_cast<std::int32_t>(v[i].y) - static_cast<std::int64_t>(oy);
        // The shift drops the 16 fraction bits and rounds down, so turned corners land on whole
        // pixels.
        v[i].x = static_cast<float>(ox + static_cast<std::int32_t>((c * dx - s * dy) >> 16));
        v[i].y = static_cast<float>(oy + static_cast<std::int32_t>((s * dx + c * dy) >> 16));
    }
    return true;
}

void SendBlend(Direct3DDevice* device, const std::uint8_t blend[3]) {
    device->SetAlphaBlendEnable(blend[0]);
    device->SetSrcBlend(blend[1]);
    device->SetDestBlend(blend[2]);
}

// A drawable outside a list sends its own states; one inside follows the list's switch. When the
// switch is off, whatever states the device already has stay in force.
bool AppliesStates(const DeviceDrawable& drawable) { return !drawable.m_list || drawable.m_list->m_applyStates; }

// Additive adds the source, weighted by its alpha, to the full background; otherwise source and
// background are mixed by that alpha.
void BrightnessBlend(std::uint8_t blend[3], bool additive) {
    blend[0] = 1;
    blend[1] = D3DBLEND_SRCALPHA;
    blend[2] = additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA;
}

}  // namespace

// Only full alpha turns blending off and copies the source; any other value, 0 included, selects
// the usual alpha mix.
void BlendForAlpha(std::uint8_t alpha, std::uint8_t blend[3]) {
    if (alpha == 0xFF) {
        blend[0] = 0;
        blend[1] = D3DBLEND_ONE;
        blend[2] = D3DBLEND_ZERO;
    } else {
        blend[0] = 1;
        blend[1] = D3DBLEND_SRCALPHA;
        blend[2] = D3DBLEND_INVSRCALPHA;
    }
}

// Format codes below 64 are drawn opaque and the rest blended; the 0 passed here merely stands for
// an alpha that is not full.
void BlendForFormat(std::int32_t formatCode, std::uint8_t blend[3]) { BlendForAlpha(formatCode < 64 ? 0xFF : 0, blend); }

// ---------------------------------------------------------------- TexturedQuadSprite

TexturedQuadSprite::TexturedQuadSprite() { TexturedQuadSprite::Clear(); }

// Blend and stage settings and the enabled flag are not touched. A width or height of 0 means the
// size of the source rectangle.
void TexturedQuadSprite::Clear() {
    m_texture = nullptr;
    for (TexturedVertex& v : m_vertices) Reset(v);
    m_sourceRect = RECT{0, 0, 0, 0};
    m_sourceOffset = POINT{0, 0};
    m_x = m_y = m_width = m_height = 0;
}

bool TexturedQuadSprite::Accepts(Texture* texture) const { return texture && texture->GetSurface(); }

// Narrows the test to screen textures, because Draw casts m_texture to TextureScreen.
bool TexturedQuadSpriteEx::Accepts(Texture* texture) const {
    return texture && lookup_report::KindOf(texture, texture->Kind() == kSurfaceTextureScreen) && texture->GetSurface();
}

// Each axis falls back separately, so a sprite can be stretched in width and keep its natural
// height.
std::int32_t TexturedQuadSprite::DisplayedWidth() const {
    return m_width ? m_width : m_sourceRect.right - m_sourceRect.left;
}
std::int32_t TexturedQuadSprite::DisplayedHeight() const {
    return m_height ? m_height : m_sourceRect.bottom - m_sourceRect.top;
}

// Needs m_texture set. The offset shifts the source rectangle within the picture without changing
// the displayed size; right and bottom are the exclusive edges.
void TexturedQuadSprite::SetTextureCoordinates() {
    const float left = m_texture->U(m_sourceOffset.x + m_sourceRect.left);
    const float right = m_texture->U(m_sourceOffset.x + m_sourceRect.right);
    const float top = m_texture->V(m_sourceOffset.y + m_sourceRect.top);
    const float bottom = m_texture->V(m_sourceOffset.y + m_sourceRect.bottom);
    m_vertices[0].u = left, m_vertices[0].v = top;
    m_vertices[1].u = right, m_vertices[1].v = top;
    m_vertices[2].u = left, m_vertices[2].v = bottom;
    m_vertices[3].u = right, m_vertices[3].v = bottom;
}

// A refused texture returns 1 before Clear, so the sprite keeps its former picture.
std::int32_t TexturedQuadSprite::SetUp(Texture* texture, const RECT* sourceRect, std::int32_t x, std::int32_t y) {
    if (!Accepts(texture)) return 1;
    Clear();
    m_texture = texture;
    BlendForFormat(texture->FormatCode(), m_blend);
    // Colour is texture times D3DTA_CURRENT, which at stage 0 is the vertex colour; alpha comes
    // from the texture alone, so vertex alpha has no effect until SetAlphaOps or SetBrightness
    // changes this.
    const std::uint8_t stage[6] = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT,
                                   D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT};
    std::copy(stage, stage + 6, m_stage);
    const RECT whole = {0, 0, texture->PictureWidth(), texture->PictureHeight()};
    // No rectangle means the whole picture, while one that misses the picture leaves an empty
    // source, and so a sprite of zero size.
    if (!sourceRect || !IntersectRect(&m_sourceRect, sourceRect, &whole)) m_sourceRect = sourceRect ? RECT{} : whole;
    SetTextureCoordinates();
    SetPosition(x, y);
    return 0;
}

// Swaps the picture only. Source rectangle, texture coordinates and blending still stem from the
// former texture, so one of another size or format needs SetSourceRect or SetBlendStates as well.
std::int32_t TexturedQuadSprite::SetTexture(Texture* texture) {
    if (!Accepts(texture)) return 1;
    m_texture = texture;
    return 0;
}

// Writes all four corners anew, which discards a rotation or corners given by SetCorners.
void TexturedQuadSprite::SetPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
    LayRect(m_vertices, x, y, DisplayedWidth(), DisplayedHeight());
}

// Passing 0 for an axis returns it to the size of the source rectangle.
void TexturedQuadSprite::SetSize(std::int32_t width, std::int32_t height) {
    m_width = width;
    m_height = height;
    SetPosition(m_x, m_y);
}

void TexturedQuadSprite::SetSizeAndPosition(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
    m_width = width;
    m_height = height;
    SetPosition(x, y);
}

// The upright rectangle from position and size; rotation and SetCorners do not show in it. Without
// a usable texture it returns false and leaves out unwritten.
bool TexturedQuadSprite::GetBounds(RECT* out) {
    if (!Accepts(m_texture)) return false;
    *out = RECT{m_x, m_y, m_x + DisplayedWidth(), m_y + DisplayedHeight()};
    return true;
}

bool TexturedQuadSprite::Overlaps(DeviceDrawable* other) {
    RECT mine;
    RECT theirs;
    if (!other || !GetBounds(&mine) || !other->GetBounds(&theirs)) return false;
    // Edges that merely touch do not count: 0 to 10 and 10 to 20 do not overlap.
    return mine.left < theirs.right && theirs.left < mine.right && mine.top < theirs.bottom &&
           theirs.top < mine.bottom;
}

// Tests the upright bounds first; with opaqueOnly, a texture image that has a colour key is also
// read at the matching pixel, and a keyed pixel is a miss.
bool TexturedQuadSprite::HitTest(std::int32_t px, std::int32_t py, bool opaqueOnly) {
    RECT bounds;
    if (!GetBounds(&bounds)) return false;
    if (px < bounds.left || px >= bounds.right || py < bounds.top || py >= bounds.bottom) return false;
    // Other texture kinds cannot be cast to TextureImage, so for them the rectangle decides.
    if (!opaqueOnly || m_texture->Kind() != kSurfaceTextureImage) return true;
    auto* image = static_cast<TextureImage*>(m_texture);
    const std::int32_t key = image->DirectDrawImage::ColourKey();
    // -1 means no colour key, so every pixel counts as solid.
    if (key == -1) return true;
    const std::int32_t sourceWidth = m_sourceRect.right - m_sourceRect.left;
    const std::int32_t sourceHeight = m_sourceRect.bottom - m_sourceRect.top;
    std::int32_t lx = px - bounds.left;
    std::int32_t ly = py - bounds.top;
    // Undoes the stretch: a source 50 wide shown 100 wide turns column 30 into 50 / 100 * 30 = 15.
    if (m_width) lx = static_cast<std::int32_t>(static_cast<double>(sourceWidth) / m_width * lx);
    if (m_height) ly = static_cast<std::int32_t>(static_cast<double>(sourceHeight) / m_height * ly);
    // The picture pixel Draw shows there: source origin and offset, then into the texture.
    lx += m_sourceRect.left + m_sourceOffset.x;
    ly += m_sourceRect.top + m_sourceOffset.y;
    const std::int32_t pictureWidth = m_texture->PictureWidth();
    const std::int32_t pictureHeight = m_texture->PictureHeight();
    // A texture smaller than its picture holds it shrunk, so the position shrinks too: picture
    // 300, texture 256, column 150 gives 128. The 64-bit product avoids overflow.
    if (m_texture->TextureWidth() < pictureWidth && pictureWidth > 0)
        lx = static_cast<std::int32_t>(static_cast<std::int64_t>(lx) * m_texture->TextureWidth() / pictureWidth);
    if (m_texture->TextureHeight() < pictureHeight && pictureHeight > 0)
        ly = static_cast<std::int32_t>(static_cast<std::int64_t>(ly) * m_texture->TextureHeight() / pictureHeight);
    return image->GetPixel(lx, ly) != key;
}

// Returns 0 when drawn, disabled or without a Direct3D device behind the layer; 1 for a missing
// layer or texture; 3 when the texture could not be bound; 4 when the draw call failed. Refused
// states are not reported.
std::int32_t TexturedQuadSprite::Draw(IDirectDrawSurface7*, const RECT*, Direct3DDevice* device) {
    if (!IsEnabled()) return 0;
    if (!device || !m_texture) return 1;
    if (!device->Device()) return 0;
    if (device->SetTexture(m_texture) != 0) return 3;
    if (AppliesStates(*this)) {
        SendBlend(device, m_blend);
        device->SetColorOp(m_stage[0]);
        device->SetColorArg1(m_stage[1]);
        device->SetColorArg2(m_stage[2]);
        device->SetAlphaOp(m_stage[3]);
        device->SetAlphaArg1(m_stage[4]);
        device->SetAlphaArg2(m_stage[5]);
    }
    const HRESULT result =
        device->Device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTexturedVertexFormat, m_vertices, 4, 0);
    return FAILED(result) ? 4 : 0;
}

// Brings the screen texture's surface up to date before the base class binds it, and skips that
// work when nothing would be drawn.
std::int32_t TexturedQuadSpriteEx::Draw(IDirectDrawSurface7* target, const RECT* area, Direct3DDevice* device) {
    if (IsEnabled() && device && device->Device() && m_texture)
        static_cast<TextureScreen*>(m_texture)->UpdateSurface(true);
    return TexturedQuadSprite::Draw(target, area, device);
}

// Lets go of the borrowed texture if it is the one named, and says whether it was. Disabling the
// sprite makes later Draw calls return 0 instead of the missing-texture error.
bool TexturedQuadSprite::ForgetSurface(const Surface*, const Texture* texture) {
    if (!texture || m_texture != texture) return false;
    Clear();
    SetEnabled(false);
    return true;
}

void TexturedQuadSprite::SetBlendStates(std::uint8_t enable, std::uint8_t source, std::uint8_t destination) {
    m_blend[0] = enable;
    m_blend[1] = source;
    m_blend[2] = destination;
}

void TexturedQuadSprite::SetColourOps(std::uint8_t operation, std::uint8_t first, std::uint8_t second) {
    // m_stage holds operation, first and second argument for colour in 0 to 2 and for alpha in 3
    // to 5, the order Draw sends them.
    m_stage[0] = operation;
    m_stage[1] = first;
    m_stage[2] = second;
}

void TexturedQuadSprite::SetAlphaOps(std::uint8_t operation, std::uint8_t first, std::uint8_t second) {
    m_stage[3] = operation;
    m_stage[4] = first;
    m_stage[5] = second;
}

// Level 255 shows the texture unchanged, lower levels darken and higher ones brighten it. The
// amount travels in the vertex colours, so colours set earlier are lost.
void TexturedQuadSprite::SetBrightness(bool additive, std::int32_t alpha, std::int32_t level) {
    BrightnessBlend(m_blend, additive);
    SetAlphaOps(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    SetAlphaAll(alpha);
    // Held to 0..510: a grey beyond one byte would spill into the neighbouring colour bytes.
    level = std::clamp(level, 0, 510);
    // Level 100 subtracts a grey of 155 and level 400 adds one of 145; at 255 the grey is 0. The
    // texture is the first argument because the subtraction takes the second from it.
    SetColourOps(level < 255 ? D3DTOP_SUBTRACT : D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
    const std::uint32_t grey = static_cast<std::uint32_t>(level < 255 ? 255 - level : level - 255);
    SetColourAll((grey << 16) | (grey << 8) | grey);
}

void TexturedQuadSprite::SetColourAll(std::uint32_t rgb) {
    for (TexturedVertex& v : m_vertices) v.diffuse = WithRgb(v.diffuse, rgb);
}
void TexturedQuadSprite::SetColourEach(const std::uint32_t rgb[4]) {
    for (int i = 0; i < 4; ++i) m_vertices[i].diffuse = WithRgb(m_vertices[i].diffuse, rgb[i]);
}
void TexturedQuadSprite::SetColourOne(std::int32_t index, std::uint32_t rgb) {
    // An index outside 0 to 3 is ignored.
    if (index >= 0 && index < 4) m_vertices[index].diffuse = WithRgb(m_vertices[index].diffuse, rgb);
}
void TexturedQuadSprite::SetAlphaAll(std::int32_t alpha) {
    for (TexturedVertex& v : m_vertices) v.diffuse = WithAlpha(v.diffuse, alpha);
}
void TexturedQuadSprite::SetAlphaEach(const std::int32_t alpha[4]) {
    for (int i = 0; i < 4; ++i) m_vertices[i].diffuse = WithAlpha(m_vertices[i].diffuse, alpha[i]);
}
void TexturedQuadSprite::SetAlphaOne(std::int32_t index, std::int32_t alpha) {
    if (index >= 0 && index < 4) m_vertices[index].diffuse = WithAlpha(m_vertices[index].diffuse, alpha);
}

// Corners go in strip order, not around the outline. Only the vertices change, so GetBounds and
// HitTest keep using the stored position and size, and the next SetPosition, SetSize or
// ApplyAnchor overwrites them.
void TexturedQuadSprite::SetCorners(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                    std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    const std::int32_t xs[4] = {x0, x1, x2, x3};
    const std::int32_t ys[4] = {y0, y1, y2, y3};
    for (int i = 0; i < 4; ++i) {
        m_vertices[i].x = static_cast<float>(xs[i]);
        m_vertices[i].y = static_cast<float>(ys[i]);
    }
}

// With a null rectangle only the offset changes, which scrolls the picture inside the same frame.
bool TexturedQuadSprite::SetSourceRect(std::int32_t offsetX, std::int32_t offsetY, const RECT* rect) {
    if (!Accepts(m_texture)) return false;
    if (rect) {
        const RECT whole = {0, 0, m_texture->PictureWidth(), m_texture->PictureHeight()};
        // Clipping applies to the rectangle before the offset is added; the offset itself is not
        // limited here.
        if (!IntersectRect(&m_sourceRect, rect, &whole)) m_sourceRect = RECT{0, 0, 0, 0};
        // Where no explicit size is set, the displayed size follows the new source rectangle.
        SetPosition(m_x, m_y);
    }
    m_sourceOffset = POINT{offsetX, offsetY};
    SetTextureCoordinates();
    return true;
}

// Lays the quad upright before turning it, so the angle is absolute and repeated calls do not add
// up. Without the math tables the quad stays upright.
void TexturedQuadSprite::ApplyAnchor(std::int32_t angle, std::int32_t pivot) {
    const std::int32_t w = DisplayedWidth();
    const std::int32_t h = DisplayedHeight();
    const POINT p = CornerPivot(pivot, w, h);
    LayRect(m_vertices, m_x, m_y, w, h);
    Rotate(m_vertices, 4, m_x + p.x, m_y + p.y, angle);
}

// ---------------------------------------------------------------- ColourRectSprite

ColourRectSprite::ColourRectSprite() {
    for (ColouredVertex& v : m_vertices) Reset(v);
    BlendForAlpha(0xFF, m_blend);
}

std::int32_t ColourRectSprite::SetUp(std::int32_t width, std::int32_t height, std::uint32_t colour, std::int32_t x,
                                     std::int32_t y) {
    // The rectangle has a base size in m_rectWidth and m_rectHeight and an optional override in
    // m_width and m_height; clearing the override lets the new base size show.
    m_width = m_height = 0;
    m_x = m_y = 0;
    m_rectWidth = width;
    m_rectHeight = height;
    const auto alpha = static_cast<std::uint8_t>(colour >> 24);
    BlendForAlpha(alpha, m_blend);
    if (alpha != 0xFF) SetAlphaAll(alpha);
    SetPosition(x, y);
    SetColourAll(colour);
    return 0;
}

void ColourRectSprite::SetPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
    LayRect(m_vertices, x, y, m_width ? m_width : m_rectWidth, m_height ? m_height : m_rectHeight);
}

void ColourRectSprite::SetSize(std::int32_t width, std::int32_t height) {
    m_width = width;
    m_height = height;
    SetPosition(m_x, m_y);
}

void ColourRectSprite::SetSizeAndPosition(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
    m_width = width;
    m_height = height;
    SetPosition(x, y);
}

// Changes the base size, which stays hidden on an axis where SetSize has put a non-zero override.
void ColourRectSprite::SetRectSize(std::int32_t width, std::int32_t height) {
    m_rectWidth = width;
    m_rectHeight = height;
    SetPosition(m_x, m_y);
}

void ColourRectSprite::SetRect(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
    m_rectWidth = width;
    m_rectHeight = height;
    SetPosition(x, y);
}

// Always succeeds, as no texture is needed; like the quad's, these bounds ignore rotation.
bool ColourRectSprite::GetBounds(RECT* out) {
    *out = RECT{m_x, m_y, m_x + (m_width ? m_width : m_rectWidth), m_y + (m_height ? m_height : m_rectHeight)};
    return true;
}

// The opaque-only flag is ignored, since a plain rectangle has no colour key to look through.
bool ColourRectSprite::HitTest(std::int32_t x, std::int32_t y, bool) {
    RECT b;
    GetBounds(&b);
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

bool ColourRectSprite::Overlaps(DeviceDrawable* other) {
    RECT mine;
    RECT theirs;
    if (!other || !GetBounds(&mine) || !other->GetBounds(&theirs)) return false;
    return mine.left < theirs.right && theirs.left < mine.right && mine.top < theirs.bottom &&
           theirs.top < mine.bottom;
}

std::int32_t ColourRectSprite::Draw(IDirectDrawSurface7*, const RECT*, Direct3DDevice* device) {
    if (!IsEnabled()) return 0;
    if (!device) return 1;
    if (!device->Device()) return 0;
    // A texture left bound by an earlier sprite would otherwise still feed stage 0.
    device->SetTexture(nullptr);
    if (AppliesStates(*this)) SendBlend(device, m_blend);
    const HRESULT result =
        device->Device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, kColouredVertexFormat, m_vertices, 4, 0);
    return FAILED(result) ? 4 : 0;
}

void ColourRectSprite::SetBlendStates(std::uint8_t enable, std::uint8_t source, std::uint8_t destination) {
    m_blend[0] = enable;
    m_blend[1] = source;
    m_blend[2] = destination;
}
void ColourRectSprite::SetBrightness(bool additive, std::int32_t alpha) {
    BrightnessBlend(m_blend, additive);
    SetAlphaAll(alpha);
}
// The top byte of the argument is ignored; alpha has its own setters.
void ColourRectSprite::SetColourAll(std::uint32_t rgb) {
    for (ColouredVertex& v : m_vertices) v.diffuse = WithRgb(v.diffuse, rgb);
}
void ColourRectSprite::SetColourEach(const std::uint32_t rgb[4]) {
    for (int i = 0; i < 4; ++i) m_vertices[i].diffuse = WithRgb(m_vertices[i].diffuse, rgb[i]);
}
void ColourRectSprite::SetColourOne(std::int32_t index, std::uint32_t rgb) {
    if (index >= 0 && index < 4) m_vertices[index].diffuse = WithRgb(m_vertices[index].diffuse, rgb);
}
void ColourRectSprite::SetAlphaAll(std::int32_t alpha) {
    for (ColouredVertex& v : m_vertices) v.diffuse = WithAlpha(v.diffuse, alpha);
}
void ColourRectSprite::SetAlphaEach(const std::int32_t alpha[4]) {
    for (int i = 0; i < 4; ++i) m_vertices[i].diffuse = WithAlpha(m_vertices[i].diffuse, alpha[i]);
}
void ColourRectSprite::SetAlphaOne(std::int32_t index, std::int32_t alpha) {
    if (index >= 0 && index < 4) m_vertices[index].diffuse = WithAlpha(m_vertices[index].diffuse, alpha);
}

// Uses the effective size, override first, so the pivot matches the rectangle on screen; the angle
// is absolute here too.
void ColourRectSprite::ApplyAnchor(std::int32_t angle, std::int32_t pivot) {
    const std::int32_t w = m_width ? m_width : m_rectWidth;
    const std::int32_t h = m_height ? m_height : m_rectHeight;
    const POINT p = CornerPivot(pivot, w, h);
    LayRect(m_vertices, m_x, m_y, w, h);
    Rotate(m_vertices, 4, m_x + p.x, m_y + p.y, angle);
}

// ---------------------------------------------------------------- ScaledShape

void ScaledShape::Layout() {
    // Guards a polygon that has not been set up or has been freed.
    if (!m_vertices || m_count <= 0) return;
    // The scale is 16.16 fixed point, so 0x10000 is 1.0 and the stored offsets are added to the
    // position as they are.
    if (m_scale == 0x10000) {
        for (std::int32_t i = 0; i < m_count; ++i) {
            m_vertices[i].x = static_cast<float>(m_x + m_xs[i]);
            m_vertices[i].y = static_cast<float>(m_y + m_ys[i]);
        }
        return;
    }
    // When scaled, offsets count from the smallest x and y, which puts the shape's top left on the
    // position: x offsets 10 and 30 at scale 0x8000 and position 100 give 100 and 110.
    const std::int32_t minX = *std::min_element(m_xs, m_xs + m_count);
    const std::int32_t minY = *std::min_element(m_ys, m_ys + m_count);
    for (std::int32_t i = 0; i < m_count; ++i) {
        const std::int64_t sx = ((static_cast<std::int64_t>(m_xs[i]) - minX) * m_scale) >> 16;
        const std::int64_t sy = ((static_cast<std::int64_t>(m_ys[i]) - minY) * m_scale) >> 16;
        m_vertices[i].x = static_cast<float>(m_x + sx);
        m_vertices[i].y = static_cast<float>(m_y + sy);
    }
}

void ScaledShape::SetPosition(std::int32_t x, std::int32_t y) {
    m_x = x;
    m_y = y;
    Layout();
}

// The first argument is a scale, not a width, and the second is ignored; one factor serves both
// axes, and 0 collapses the shape to a point.
void ScaledShape::SetSize(std::int32_t a, std::int32_t) {
    m_scale = a;
    Layout();
}

void ScaledShape::SetSizeAndPosition(std::int32_t a, std::int32_t, std::int32_t x, std::int32_t y) {
    m_scale = a;
    SetPosition(x, y);
}

POINT ScaledShape::CentrePivot(std::int32_t w, std::int32_t h) const { return POINT{w >> 1, h >> 1}; }

// Lays the shape out without rotation, measures its box and turns it about the chosen pivot, so
// the angle never accumulates. False means there are no vertices.
bool ScaledShape::ApplyTransform(std::int32_t angle, std::int32_t pivot) {
    if (!m_vertices || m_count <= 0) return false;
    Layout();
    std::int32_t minX = static_cast<std::int32_t>(m_vertices[0].x);
    std::int32_t maxX = minX;
    std::int32_t minY = static_cast<std::int32_t>(m_vertices[0].y);
    std::int32_t maxY = minY;
    for (std::int32_t i = 1; i < m_count; ++i) {
        const auto vx = static_cast<std::int32_t>(m_vertices[i].x);
        const auto vy = static_cast<std::int32_t>(m_vertices[i].y);
        minX = std::min(minX, vx), maxX = std::max(maxX, vx);
        minY = std::min(minY, vy), maxY = std::max(maxY, vy);
    }
    const std::int32_t w = maxX - minX;
    const std::int32_t h = maxY - minY;
    // Only the centre goes through CentrePivot, which TriangleSprite replaces with its centre of
    // gravity; corners come from the measured box and so follow the scale.
    const POINT p = pivot == 4 ? CentrePivot(w, h) : CornerPivot(pivot, w, h);
    Rotate(m_vertices, m_count, m_x + p.x, m_y + p.y, angle);
    return true;
}

// Shared by polygon and triangle, with the result codes of the other sprites: 1 for a missing
// layer or vertices, 4 for a failed draw call.
std::int32_t ScaledShape::DrawShape(Direct3DDevice* device, D3DPRIMITIVETYPE type) {
    if (!IsEnabled()) return 0;
    if (!device || !m_vertices) return 1;
    if (!device->Device()) return 0;
    device->SetTexture(nullptr);
    if (AppliesStates(*this)) SendBlend(device, m_blend);
    const HRESULT result = device->Device()->DrawPrimitive(type, kColouredVertexFormat, m_vertices,
                                                           static_cast<DWORD>(m_count), 0);
    return FAILED(result) ? 4 : 0;
}

void ScaledShape::SetBlendStates(std::uint8_t enable, std::uint8_t source, std::uint8_t destination) {
    m_blend[0] = enable;
    m_blend[1] = source;
    m_blend[2] = destination;
}
void ScaledShape::SetBrightness(bool additive, std::int32_t alpha) {
    BrightnessBlend(m_blend, additive);
    SetAlphaAll(alpha);
}
void ScaledShape::SetColourAll(std::uint32_t rgb) {
    // The null test belongs to the loop condition, so a shape without vertices is passed over
    // quietly.
    for (std::int32_t i = 0; m_vertices && i < m_count; ++i) m_vertices[i].diffuse = WithRgb(m_vertices[i].diffuse, rgb);
}
bool ScaledShape::SetColourOne(std::int32_t index, std::uint32_t rgb) {
    if (!m_vertices || index < 0 || index >= m_count) return false;
    m_vertices[index].diffuse = WithRgb(m_vertices[index].diffuse, rgb);
    return true;
}
void ScaledShape::SetAlphaAll(std::int32_t alpha) {
    for (std::int32_t i = 0; m_vertices && i < m_count; ++i) m_vertices[i].diffuse = WithAlpha(m_vertices[i].diffuse, alpha);
}
bool ScaledShape::SetAlphaOne(std::int32_t index, std::int32_t alpha) {
    if (!m_vertices || index < 0 || index >= m_count) return false;
    m_vertices[index].diffuse = WithAlpha(m_vertices[index].diffuse, alpha);
    return true;
}
// Stores the offset and lays out every vertex, because moving one can shift the smallest x or y
// that scaling counts from. Any rotation is lost.
bool ScaledShape::SetVertex(std::int32_t index, std::int32_t x, std::int32_t y) {
    if (!m_vertices || index < 0 || index >= m_count) return false;
    m_xs[index] = x;
    m_ys[index] = y;
    Layout();
    return true;
}

// ---------------------------------------------------------------- PolygonSprite

PolygonSprite::~PolygonSprite() { Free(); }

// Pointers and count are reset so that SetUp can run again and the destructor can follow without a
// double delete.
void PolygonSprite::Free() {
    delete[] m_xs;
    delete[] m_ys;
    delete[] m_vertices;
    m_xs = m_ys = nullptr;
    m_vertices = nullptr;
    m_count = 0;
}

// With adoptArrays the sprite owns xs and ys from here on, and they must come from new[] because
// Free uses delete[]. After result 1 they still belong to the caller; after result 2 they have
// already been deleted.
std::int32_t PolygonSprite::SetUp(std::int32_t count, std::int32_t* xs, std::int32_t* ys, std::uint32_t colour,
                                  std::uint8_t primitiveType, bool adoptArrays) {
    // Checked before Free, so a refused call leaves the present polygon intact.
    if (!xs || !ys || count <= 0 || !g_mathTables) return 1;
    Free();
    if (adoptArrays) {
        m_xs = xs;
        m_ys = ys;
    } else {
        m_xs = new (std::nothrow) std::int32_t[count];
        m_ys = new (std::nothrow) std::int32_t[count];
        if (m_xs && m_ys) {
            std::copy(xs, xs + count, m_xs);
            std::copy(ys, ys + count, m_ys);
        }
    }
    m_vertices = new (std::nothrow) ColouredVertex[count];
    // One test covers each allocation that can fail; deleting the ones that are null is harmless.
    if (!m_xs || !m_ys || !m_vertices) {
        Free();
        return 2;
    }
    m_count = count;
    for (std::int32_t i = 0; i < count; ++i) {
        Reset(m_vertices[i]);
        m_vertices[i].x = static_cast<float>(m_xs[i]);
        m_vertices[i].y = static_cast<float>(m_ys[i]);
        // The colour goes in whole, alpha byte included, unlike SetColourAll, which keeps the
        // alpha.
        m_vertices[i].diffuse = colour;
    }
    BlendForAlpha(static_cast<std::uint8_t>(colour >> 24), m_blend);
    m_type = primitiveType;
    return 0;
}

// Moves the first two points, enough for a line; further points keep their offsets.
bool PolygonSprite::SetVertices(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    if (!m_vertices || m_count < 2) return false;
    m_xs[0] = x0, m_ys[0] = y0;
    m_xs[1] = x1, m_ys[1] = y1;
    Layout();
    return true;
}

// count may be smaller than the polygon's, in which case the remaining points stay, but it can
// never enlarge the arrays.
bool PolygonSprite::SetVertices(std::int32_t count, const std::int32_t* xs, const std::int32_t* ys) {
    if (!m_vertices || !xs || !ys || count < 1 || count > m_count) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        m_xs[i] = xs[i];
        m_ys[i] = ys[i];
    }
    Layout();
    return true;
}

std::int32_t PolygonSprite::Draw(IDirectDrawSurface7*, const RECT*, Direct3DDevice* device) {
    return DrawShape(device, static_cast<D3DPRIMITIVETYPE>(m_type));
}

// ---------------------------------------------------------------- TriangleSprite

TriangleSprite::TriangleSprite() {
    for (ColouredVertex& v : m_vertexStore) Reset(v);
    // The base class works through these pointers, so aiming them at the arrays inside the object
    // gives the triangle all of ScaledShape without any allocation.
    m_xs = m_xsStore;
    m_ys = m_ysStore;
    m_vertices = m_vertexStore;
    m_count = 3;
    BlendForAlpha(0xFF, m_blend);
}

std::int32_t TriangleSprite::SetUp(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                   std::int32_t x3, std::int32_t y3, std::uint32_t colour, std::int32_t x,
                                   std::int32_t y) {
    m_xsStore[0] = x1, m_ysStore[0] = y1;
    m_xsStore[1] = x2, m_ysStore[1] = y2;
    m_xsStore[2] = x3, m_ysStore[2] = y3;
    for (ColouredVertex& v : m_vertexStore) v.diffuse = colour;
    BlendForAlpha(static_cast<std::uint8_t>(colour >> 24), m_blend);
    // Returns to full size before SetPosition lays the vertices out; a scale from earlier use
    // would shrink or stretch the new triangle.
    m_scale = 0x10000;
    SetPosition(x, y);
    return 0;
}

// The scale, position and colours stay; only the three offsets are replaced and laid out again.
void TriangleSprite::SetVertices(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                 std::int32_t x3, std::int32_t y3) {
    m_xsStore[0] = x1, m_ysStore[0] = y1;
    m_xsStore[1] = x2, m_ysStore[1] = y2;
    m_xsStore[2] = x3, m_ysStore[2] = y3;
    Layout();
}

// The mean of the three corners relative to the position, in place of the middle of the box: (0,
// 0), (30, 0), (0, 60) gives (10, 20) instead of (15, 30). It reads the laid-out vertices, so
// Layout must have run, as ApplyTransform sees to.
POINT TriangleSprite::CentrePivot(std::int32_t, std::int32_t) const {
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    for (const ColouredVertex& v : m_vertexStore) {
        sx += static_cast<std::int32_t>(v.x) - m_x;
        sy += static_cast<std::int32_t>(v.y) - m_y;
    }
    return POINT{sx / 3, sy / 3};
}

std::int32_t TriangleSprite::Draw(IDirectDrawSurface7*, const RECT*, Direct3DDevice* device) {
    return DrawShape(device, D3DPT_TRIANGLELIST);
}
