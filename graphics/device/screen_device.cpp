/*
 * Creates, lists, lends, pins and deletes the surfaces, device drawables, fonts and sprites of a
 * screen device. A create call allocates and initialises an object and, only when both succeed,
 * puts it in an owning list and in the handle tables that turn a word back into a pointer. A
 * release takes the entry off its list, then tells the deletion listeners, makes remaining users
 * of a surface or font let go, withdraws the words and deletes the object. A pinned entry is
 * refused or passed over by the releases and goes only with the device. Lent images and sprites
 * have words here too, but their owners delete them and the device merely drops its record through
 * LentObjectGone.
 */
#include "graphics/device/screen_device.h"

#include <algorithm>
#include <new>
#include <utility>

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/device/primitive_sprites.h"
#include "graphics/device/state_blocks.h"
#include "graphics/device/surface_sprites.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "graphics/surfaces/direct_draw_image.h"
#include "graphics/surfaces/direct_draw_screen.h"
#include "graphics/surfaces/frame_surfaces.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/surfaces/texture_image.h"
#include "graphics/surfaces/texture_screen.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/gdi_font.h"
#include "graphics/text/text_bitmap_image.h"
#include "graphics/text/texture_text.h"
#include "framework/util/lookup_report.h"

// While this is null, allocations go ahead. A gate that answers false makes Allocate return null
// just as exhausted memory would, so a create call then returns its own allocation code, for
// example 5 from CreateDirectDrawImage.
bool (*ScreenObjectAllocationGate)() = nullptr;

namespace {

// The nothrow new turns lack of memory into a null pointer, which the create functions translate
// into a code. An exception thrown by the constructor of T itself would still pass through.
template <class T, class... Args>
T* Allocate(Args&&... args) {
    if (ScreenObjectAllocationGate && !ScreenObjectAllocationGate()) return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// The word is taken from the address as passed. With several base classes the Surface and Texture
// faces of one object can have different addresses, and so different words, which is why callers
// convert to the wanted face first.
std::uint32_t Word(const void* p) { return HandleTable<Surface>::WordOf(p); }

// Deletes a surface-kind object through its own table.
template <class T>
void Discard(T* object) {
    SurfaceDelete(static_cast<Surface*>(object));
}

}  // namespace

ScreenDevice::ScreenDevice() = default;

// Deletion listeners still registered at this point are called for the listed objects deleted
// here, fonts included, so they must be alive until the device is gone.
ScreenDevice::~ScreenDevice() {
    // Lent objects outlive the device with their owners: they forget it.
    for (Image* const image : m_lentImages) image->SetLender(nullptr);
    for (Drawable* const sprite : m_lentSprites) sprite->SetLender(nullptr);
    m_lentImages.clear();
    m_lentSprites.clear();
    ReleaseSurfaces();
    m_gameImage = nullptr;
    RestoreDisplaySettings();
    // True takes the pinned entries as well: nothing listed may outlive the device.
    DeleteEverything(true);
    // Fonts go after the surfaces. DeleteFont looks for text surfaces that use the font, and by
    // now the surface list is empty. The entries stay in the list during the loop and are cleared
    // together afterwards.
    for (FontEntry& e : m_fonts) DeleteFont(e.font);
    m_fonts.clear();
}

// ---------------------------------------------------------------- lists and tables

void ScreenDevice::AddSurface(Surface* surface, Texture* texture, ScreenBuffer* screen, Image* image) {
    // The device owns the surface from here on. The key in force at this moment is stamped on it,
    // and ReleaseDrawablesByOwner later compares against that stamp, so changing objectOwnerKey
    // affects only objects added afterwards.
    surface->SetOwnerKey(objectOwnerKey);
    m_surfaces.push_back(SurfaceEntry{surface, texture, screen, image, 0});
    m_surfaceHandles.Add(surface, objectOwnerKey);
    if (texture) {
        // A texture is filed crosswise: the word of either face finds the Surface in one table and
        // the Texture in the other. A caller holding one word can therefore ask for whichever face
        // it needs. DeleteSurface has to withdraw the same words.
        m_surfaceHandles.AddAs(Word(texture), surface, objectOwnerKey);
        m_textureHandles.Add(texture, objectOwnerKey);
        m_textureHandles.AddAs(Word(surface), texture, objectOwnerKey);
    }
    if (screen) {
        // The screen is filed under the words of its surface and texture faces, not under the
        // address of its ScreenBuffer face, which may differ.
        m_screenHandles.AddAs(Word(surface), screen, objectOwnerKey);
        if (texture) m_screenHandles.AddAs(Word(texture), screen, objectOwnerKey);
        // The device deletes every screen it lists before it goes.
        if (ScreenCore* const core = dynamic_cast<ScreenCore*>(screen)) core->SetPictureLender(this);
    }
    // Set for software images only. Screens, DirectDraw images, text bitmaps and video frames are
    // added with a null image and so have no entry in this table.
    if (image) m_imageHandles.Add(image, objectOwnerKey);
}

// Takes ownership. Drawables share objectOwnerKey with the surfaces, so one owner key can release
// both kinds together.
void ScreenDevice::AddDrawable(DeviceDrawable* drawable) {
    drawable->m_ownerKey = objectOwnerKey;
    m_drawables.push_back(DrawableEntry{drawable, 0});
    m_drawableHandles.Add(drawable, objectOwnerKey);
}

// Fonts carry no owner key, so they are released one at a time, by ReleaseAllFonts or with the
// device.
void ScreenDevice::AddFont(Font* font) {
    m_fonts.push_back(FontEntry{font, 0});
    m_fontHandles.Add(font);
}

void ScreenDevice::AddSprite(Drawable* sprite) {
    // Sprites use a key of their own, apart from objectOwnerKey. It is stored signed here and cast
    // back when compared: 0xFFFFFFFF is kept as -1 and becomes 0xFFFFFFFF again in
    // ReleaseSpritesByOwner.
    sprite->SetOwnerKey(static_cast<std::int32_t>(spriteOwnerKey));
    m_sprites.push_back(SpriteEntry{sprite, 0});
    m_spriteHandles.Add(sprite, spriteOwnerKey);
}

// Makes the users of a surface let go of it before it is deleted: plain sprites, both listed and
// lent, then device drawables, then the canvases of other screens. The surface must still be alive
// here, because its screen is asked for its picture.
void ScreenDevice::DetachSurface(const SurfaceEntry& entry) {
    Surface* const surface = entry.surface;
    // A screen is named by its own word, but sprites and canvas backgrounds made on that word
    // hold its back-buffer picture, a member the screen deletes with itself.
    Surface* const picture = entry.screen ? static_cast<Surface*>(entry.screen->GetImage()) : nullptr;
    // A null held pointer never matches. Without that test a surface without a screen, whose
    // picture is null, would match sprites that show nothing.
    auto shows = [&](const Surface* held) { return held && (held == surface || held == picture); };
    auto forgetPicture = [&](Drawable* drawable) {
        // Only kind 0 is a Sprite with a picture to ask for; the cast below would be wrong for
        // another Drawable kind.
        if (lookup_report::KindTaken(drawable, drawable->Kind()) != 0) return;
        auto* sprite = static_cast<Sprite*>(drawable);
        if (!shows(sprite->GetImage())) return;
        // Dirty with its old bounds: the canvas repaints the area the picture covered.
        sprite->Reset();
        sprite->SetDirty(1);
    };
    for (SpriteEntry& e : m_sprites) forgetPicture(e.sprite);
    for (Drawable* const lent : m_lentSprites) forgetPicture(lent);
    for (DrawableEntry& e : m_drawables) e.drawable->ForgetSurface(surface, entry.texture);
    for (SurfaceEntry& e : m_surfaces) {
        // The screen being deleted is skipped, as its canvas goes with it. On the release paths
        // its entry has already left the list; the test keeps the rule for a caller that has not
        // removed it.
        if (!e.screen || e.surface == surface) continue;
        Canvas* canvas = e.screen->GetCanvas();
        if (!canvas) continue;
        Surface* background = nullptr;
        canvas->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The canvas keeps only a pointer to its background, so the source is set to null before
        // the picture goes.
        if (shows(background)) canvas->SetSource(nullptr, 0, 0, true);
    }
}

// Runs before the words are withdrawn and the object is deleted, so a listener can still use the
// pointer and look its word up. For a texture, otherFace is the second address under which the
// object may be known.
void ScreenDevice::NotifyDeleting(ListedObjectFamily family, const void* object, const void* otherFace) {
    // A copy: a listener may come or go while the notice runs.
    const std::vector<ObjectDeletionListener*> listeners = m_deletionListeners;
    for (ObjectDeletionListener* listener : listeners) {
        // The live list is searched again before each call, so a listener removed by an earlier
        // one in the same round is not called, even if it has been destroyed. A listener added
        // during the round waits for the next notice.
        if (std::find(m_deletionListeners.begin(), m_deletionListeners.end(), listener) != m_deletionListeners.end())
            listener->OnObjectDeleting(family, object, otherFace);
    }
}

void ScreenDevice::AddDeletionListener(ObjectDeletionListener* listener) {
    // Null and an already registered listener are ignored, so a listener is told once per deletion
    // and one RemoveDeletionListener is enough to end it.
    if (listener && std::find(m_deletionListeners.begin(), m_deletionListeners.end(), listener) == m_deletionListeners.end())
        m_deletionListeners.push_back(listener);
}

void ScreenDevice::RemoveDeletionListener(ObjectDeletionListener* listener) {
    m_deletionListeners.erase(std::remove(m_deletionListeners.begin(), m_deletionListeners.end(), listener),
                              m_deletionListeners.end());
}

// Expects the entry to be off m_surfaces already and passed as a copy, since erasing the list
// element would destroy the one referred to. The order is notice, detach, withdraw words, delete:
// the first two need the object intact.
void ScreenDevice::DeleteSurface(const SurfaceEntry& entry) {
    NotifyDeleting(ListedObjectFamily::kSurface, entry.surface, entry.texture);
    DetachSurface(entry);
    m_surfaceHandles.Remove(entry.surface);
    m_textureHandles.Remove(entry.surface);
    m_screenHandles.Remove(entry.surface);
    // Undoes the crosswise filing of AddSurface. A word left behind would lead to a deleted
    // object.
    if (entry.texture) {
        m_surfaceHandles.Remove(entry.texture);
        m_textureHandles.Remove(entry.texture);
        m_screenHandles.Remove(entry.texture);
    }
    if (entry.image) m_imageHandles.Remove(entry.image);
    SurfaceDelete(entry.surface);
}

// The caller takes the entry off m_drawables first; here only the notice, the word and the object
// itself are dealt with.
void ScreenDevice::DeleteDrawable(DeviceDrawable* drawable) {
    NotifyDeleting(ListedObjectFamily::kDrawable, drawable, nullptr);
    m_drawableHandles.Remove(drawable);
    delete drawable;
}

void ScreenDevice::DeleteFont(Font* font) {
    NotifyDeleting(ListedObjectFamily::kFont, font, nullptr);
    // DefaultFont is a global that may name this very font, so it is cleared before the delete
    // leaves it dangling.
    if (DefaultFont == font) DefaultFont = nullptr;
    for (SurfaceEntry& e : m_surfaces) {
        const SurfaceKind kind = e.surface->Kind();
        // Both text kinds are handled through their common TextBitmapImage base. They hold the
        // font by pointer and must drop it before it is deleted.
        if (kind == kSurfaceTextBitmapImage || kind == kSurfaceTextureText)
            static_cast<TextBitmapImage*>(e.surface)->ForgetFont(font);
    }
    m_fontHandles.Remove(font);
    delete font;
}

void ScreenDevice::DeleteSprite(Drawable* sprite) {
    NotifyDeleting(ListedObjectFamily::kSprite, sprite, nullptr);
    m_spriteHandles.Remove(sprite);
    delete sprite;
}

// Gives an image owned elsewhere a word in this device without taking ownership. Returns 0 for
// null or for an image that already has a lender and is not found under its word here.
std::uint32_t ScreenDevice::LendImage(Image* image) {
    if (!image) return 0;
    Surface* const surface = image;
    const std::uint32_t word = Word(surface);
    // This lookup has to come before the lender test. An image lent earlier by this device has its
    // lender set, and would otherwise get 0 instead of its word on the second call. It also
    // answers for images the device itself lists.
    if (m_surfaceHandles.Find(word) == surface) return word;
    // Lent by another device, or handed over to an owner of this one: no word.
    if (image->Lender()) return 0;
    image->SetLender(this);
    m_lentImages.push_back(image);
    m_surfaceHandles.Add(surface);
    m_imageHandles.Add(image);
    return word;
}

// Works like LendImage, for sprites. The picture the sprite shows is lent along with it, so that
// the picture can be named by a word as well.
std::uint32_t ScreenDevice::LendSprite(Drawable* sprite) {
    if (!sprite) return 0;
    const std::uint32_t word = Word(sprite);
    if (m_spriteHandles.Find(word) == sprite) return word;
    if (sprite->Lender()) return 0;
    sprite->SetLender(this);
    m_lentSprites.push_back(sprite);
    m_spriteHandles.Add(sprite);
    LendPictureOf(sprite);
    return word;
}

// Passes over null and any drawable that is not a plain sprite, since only those have a picture to
// lend.
void ScreenDevice::LendPictureOf(const Drawable* sprite) {
    if (!sprite || lookup_report::KindTaken(sprite, sprite->Kind()) != 0) return;
    LendOwnedPicture(static_cast<const Sprite*>(sprite)->GetImage());
}

// Lends the background picture of a screen's canvas. A missing screen or canvas ends it at once,
// and a null background yields no Image in LendOwnedPicture, so nothing is lent then either.
void ScreenDevice::LendCanvasPicture(ScreenBuffer* screen) {
    Canvas* const canvas = screen ? screen->GetCanvas() : nullptr;
    if (!canvas) return;
    Surface* background = nullptr;
    canvas->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    LendOwnedPicture(background);
}

// Lends a picture only if it is an Image that the device neither knows by word nor already holds
// through a listed entry.
void ScreenDevice::LendOwnedPicture(Surface* surface) {
    Image* const picture = lookup_report::KindTaken(surface, dynamic_cast<Image*>(surface));
    if (!picture || m_surfaceHandles.Find(Word(surface)) == surface) return;
    // A screen's back-buffer picture has no word of its own, so the lookup above misses it. It
    // belongs to a listed screen and is deleted with it, and lending it would record it a second
    // time.
    for (const SurfaceEntry& e : m_surfaces) {
        if (e.image == picture || (e.screen && e.screen->GetImage() == picture)) return;
    }
    LendImage(picture);
}

// The call an owner's object makes when it goes away. The search compares addresses, so object
// must be the Image or Drawable pointer itself and not another base of it. An address that is not
// on either lent list is ignored.
void ScreenDevice::LentObjectGone(const void* object) {
    const auto image = std::find(m_lentImages.begin(), m_lentImages.end(), object);
    if (image != m_lentImages.end()) {
        Image* const gone = *image;
        // The record is dropped before the notice runs, so the list no longer names the dying
        // image while listeners are called. The words are withdrawn only afterwards, as in
        // DeleteSurface.
        m_lentImages.erase(image);
        Surface* const surface = gone;
        PictureGoing(surface);
        m_surfaceHandles.Remove(surface);
        m_imageHandles.Remove(gone);
        return;
    }
    const auto sprite = std::find(m_lentSprites.begin(), m_lentSprites.end(), object);
    if (sprite == m_lentSprites.end()) return;
    Drawable* const gone = *sprite;
    // Erased first because DetachSurface walks m_lentSprites, and a listener may release a surface
    // during the notice below.
    m_lentSprites.erase(sprite);
    NotifyDeleting(ListedObjectFamily::kSprite, gone, nullptr);
    m_spriteHandles.Remove(gone);
}

// Detaches a picture that has no list entry of its own. The temporary entry has no texture and no
// screen, so only users of this exact surface are affected. Nothing is deleted here.
void ScreenDevice::PictureGoing(Surface* picture) {
    if (!picture) return;
    NotifyDeleting(ListedObjectFamily::kSurface, picture, nullptr);
    DetachSurface(SurfaceEntry{picture, nullptr, nullptr, nullptr, 0});
}

// Moves a sprite and its picture from the owned lists to the lent ones, after which their new
// owner deletes them. With commit false it only answers whether the move would be accepted and
// changes nothing. Either one being pinned refuses it.
bool ScreenDevice::HandOverSprite(Sprite* sprite, bool commit) {
    if (!sprite) return false;
    const auto listed = std::find_if(m_sprites.begin(), m_sprites.end(),
                                     [sprite](const SpriteEntry& e) { return e.sprite == sprite; });
    if (listed == m_sprites.end() || listed->pins > 0) return false;
    // Only a plain sprite showing a listed software image is taken over: only such a picture
    // tells its lender when it goes; screens, textures and the display canvas stay with the
    // device. Any other kind is refused, and the watch hears it of the sprite's word.
    const bool plain = sprite->Kind() == 0;
    Surface* const surface = plain ? sprite->GetImage() : nullptr;
    const auto picture = surface ? FindSurfaceEntry(surface) : m_surfaces.end();
    // The test against the end of the list comes first, so the entry is not read when the sprite
    // shows nothing or shows a surface the device does not list.
    const bool software = picture != m_surfaces.end() && !picture->texture && !picture->screen && picture->image &&
                          static_cast<Surface*>(picture->image) == surface;
    if (!lookup_report::KindOf(sprite, plain && software) || picture->pins > 0) return false;
    if (!commit) return true;
    // Taken out before the erase, which destroys the entry it is read from. From here on nothing
    // can fail, so the sprite and the picture always move together.
    Image* const image = picture->image;
    m_surfaces.erase(picture);
    m_sprites.erase(listed);
    // With the device as lender, the image still reports its end through LentObjectGone, and other
    // sprites showing it are then reset by DetachSurface.
    image->SetLender(this);
    m_lentImages.push_back(image);
    sprite->SetLender(this);
    m_lentSprites.push_back(sprite);
    // They are the new owner's now: their words answer as released, so that no script can put
    // its own picture on the sprite for the owner to free, nor show, draw on or free the taken
    // picture. Tasks filed under the words still end when the owner frees them.
    m_spriteHandles.Remove(sprite);
    m_surfaceHandles.Remove(surface);
    m_imageHandles.Remove(image);
    return true;
}

// Accepts the address of either face of a texture, so ReleaseImage works with a Surface pointer
// and with a Texture pointer. Returns the end of the list for an unknown address.
std::list<ScreenDevice::SurfaceEntry>::iterator ScreenDevice::FindSurfaceEntry(const void* face) {
    for (auto it = m_surfaces.begin(); it != m_surfaces.end(); ++it) {
        if (it->surface == face || (it->texture && static_cast<const void*>(it->texture) == face)) return it;
    }
    return m_surfaces.end();
}

// Answers null for an unknown word and also for a sprite of another kind, because only kind 0 may
// be cast to Sprite.
Sprite* ScreenDevice::FindSprite(std::uint32_t word) {
    Drawable* found = m_spriteHandles.Find(word);
    return found && lookup_report::Kind(word, found->Kind() == 0) ? static_cast<Sprite*>(found) : nullptr;
}

ScreenBuffer* ScreenDevice::GameScreen() {
    // The lock covers the reading of the pointer only and is released on return.
    ScopedLock hold(m_lock);
    return m_gameImage;
}

bool ScreenDevice::Pin(std::uint32_t word) { return SetPinned(word, true); }

bool ScreenDevice::Unpin(std::uint32_t word) { return SetPinned(word, false); }

namespace {
// Pins are counted, not flagged: after two Pin calls and one Unpin the count is 1 and the object
// is still pinned. The count stops at 0, so an extra Unpin does not cancel a later Pin.
void CountPin(std::int32_t& pins, bool pinned) {
    if (pinned)
        ++pins;
    else if (pins > 0)
        --pins;
}
}  // namespace

// Searches the four owning lists and changes the first match. The result says whether the word was
// found, so Unpin on an object with no pins still answers true. Lent objects are not on these
// lists and answer false.
bool ScreenDevice::SetPinned(std::uint32_t word, bool pinned) {
    if (word == 0) return false;
    for (SurfaceEntry& e : m_surfaces) {
        // The comma expression changes the count and then returns true. A texture can be pinned by
        // the word of either face, and both share one count.
        if (Word(e.surface) == word || (e.texture && Word(e.texture) == word)) return CountPin(e.pins, pinned), true;
    }
    for (DrawableEntry& e : m_drawables) {
        if (Word(e.drawable) == word) return CountPin(e.pins, pinned), true;
    }
    for (FontEntry& e : m_fonts) {
        if (Word(e.font) == word) return CountPin(e.pins, pinned), true;
    }
    for (SpriteEntry& e : m_sprites) {
        if (Word(e.sprite) == word) return CountPin(e.pins, pinned), true;
    }
    return false;
}

// Uses the same search order as SetPinned, so both look at the same entry. An unknown word counts
// as not pinned.
bool ScreenDevice::IsPinned(std::uint32_t word) const {
    if (word == 0) return false;
    for (const SurfaceEntry& e : m_surfaces) {
        if (Word(e.surface) == word || (e.texture && Word(e.texture) == word)) return e.pins > 0;
    }
    for (const DrawableEntry& e : m_drawables) {
        if (Word(e.drawable) == word) return e.pins > 0;
    }
    for (const FontEntry& e : m_fonts) {
        if (Word(e.font) == word) return e.pins > 0;
    }
    for (const SpriteEntry& e : m_sprites) {
        if (Word(e.sprite) == word) return e.pins > 0;
    }
    return false;
}

// ---------------------------------------------------------------- create

namespace {

// Steps 1 to 3 of every create: out null, allocate (allocationCode on failure), initialise
// (the object deleted and the code passed on when that fails).
template <class T, class Make, class Init, class Drop>
std::int32_t MakeObject(T** out, std::int32_t allocationCode, Make make, Init init, Drop drop) {
    *out = nullptr;
    T* object = make();
    if (!object) return allocationCode;
    // The object is not yet on a list here, so a failed initialisation can simply drop it, with no
    // notice and no words to withdraw. The caller's pointer is written only after success and
    // stays null otherwise.
    const std::int32_t code = init(object);
    if (code != 0) {
        drop(object);
        return code;
    }
    *out = object;
    return 0;
}

template <class T>
void DeleteSurfaceKind(T* object) {
    Discard(object);
}

template <class T>
void DeletePlain(T* object) {
    delete object;
}

}  // namespace

std::int32_t ScreenDevice::CreateDirectDrawImage(DirectDrawImage** out, std::int32_t width, std::int32_t height,
                                                 std::uint8_t systemMemory) {
    // The code 5 stands for failed allocation; other nonzero codes come unchanged from Create. The
    // functions below follow the same pattern with their own allocation codes. The list entry is
    // made last, so a half-built object is never reachable by word.
    const std::int32_t code = MakeObject(
        out, 5, [this] { return Allocate<DirectDrawImage>(this); },
        [&](DirectDrawImage* image) { return image->Create(width, height, systemMemory != 0, false, nullptr); },
        DeleteSurfaceKind<DirectDrawImage>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, nullptr);
    return code;
}

std::int32_t ScreenDevice::LoadDirectDrawImage(DirectDrawImage** out, const char* fileName,
                                               const std::uint8_t* data, std::uint32_t size, std::uint8_t flags) {
    const std::int32_t code = MakeObject(
        out, 7, [this] { return Allocate<DirectDrawImage>(this); },
        [&](DirectDrawImage* image) { return image->Load(LoadSource{fileName, data, size, flags}); },
        DeleteSurfaceKind<DirectDrawImage>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, nullptr);
    return code;
}

std::int32_t ScreenDevice::CreateTextBitmap(TextBitmapImage** out, const char* text, Font* font) {
    const std::int32_t code = MakeObject(
        out, 2, [] { return Allocate<TextBitmapImage>(); },
        [&](TextBitmapImage* image) { return image->SetText(text, font); }, DeleteSurfaceKind<TextBitmapImage>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, nullptr);
    return code;
}

std::int32_t ScreenDevice::CreateTextureText(Texture** out, Font* font, const char* text, std::int32_t formatCode) {
    // The object is built through a pointer to its concrete type, because it must be passed on
    // both as Surface and as Texture. The caller gets the Texture face, and only after the object
    // is listed.
    TextureText* made = nullptr;
    *out = nullptr;
    const std::int32_t code = MakeObject(
        &made, 2, [this] { return Allocate<TextureText>(this); },
        [&](TextureText* texture) { return texture->SetText(formatCode, text, font); }, DeleteSurfaceKind<TextureText>);
    if (code != 0) return code;
    AddSurface(made, made, nullptr, nullptr);
    *out = made;
    return 0;
}

std::int32_t ScreenDevice::CreateTextureImage(Texture** out, std::int32_t formatCode, const char* fileName,
                                              const std::uint8_t* data, std::uint32_t size, std::uint8_t flags) {
    TextureImage* made = nullptr;
    *out = nullptr;
    const std::int32_t code = MakeObject(
        &made, 11, [this] { return Allocate<TextureImage>(this); },
        [&](TextureImage* texture) { return texture->Load(formatCode, fileName, data, size, flags != 0); },
        DeleteSurfaceKind<TextureImage>);
    if (code != 0) return code;
    AddSurface(made, made, nullptr, nullptr);
    *out = made;
    return 0;
}

std::int32_t ScreenDevice::CreateDirectDrawScreen(DirectDrawScreen** out, std::int32_t width, std::int32_t height,
                                                  std::uint8_t depth, std::uint8_t withCanvas) {
    const std::int32_t code = MakeObject(
        out, 4, [] { return Allocate<DirectDrawScreen>(); },
        [&](DirectDrawScreen* screen) { return screen->Create(width, height, depth, withCanvas); },
        DeleteSurfaceKind<DirectDrawScreen>);
    // The same object is given as surface and as screen. The image stays null because the screen's
    // picture is its own member, reached through GetImage and never listed separately.
    if (code == 0) AddSurface(*out, nullptr, *out, nullptr);
    return code;
}

std::int32_t ScreenDevice::CreateTextureScreen(Texture** out, std::int32_t formatCode, std::int32_t width,
                                               std::int32_t height, std::uint8_t depth, std::uint8_t flag,
                                               std::uint32_t systemMemory) {
    TextureScreen* made = nullptr;
    *out = nullptr;
    const std::int32_t code = MakeObject(
        &made, 4, [this] { return Allocate<TextureScreen>(this); },
        [&](TextureScreen* screen) {
            return screen->Create(formatCode, width, height, depth, flag, systemMemory != 0);
        },
        DeleteSurfaceKind<TextureScreen>);
    if (code != 0) return code;
    // One object fills three roles: surface, texture and screen. It can be found in all three
    // tables under either of its two words, yet has a single entry, and so a single pin count and
    // a single deletion.
    AddSurface(made, made, made, nullptr);
    *out = made;
    return 0;
}

std::int32_t ScreenDevice::CreateGdiScreen(GdiScreen** out, std::int32_t width, std::int32_t height,
                                           std::uint8_t depth, std::uint8_t canvasMode) {
    const std::int32_t code = MakeObject(
        out, 2, [] { return Allocate<GdiScreen>(); },
        [&](GdiScreen* screen) { return screen->Create(width, height, depth, canvasMode); },
        DeleteSurfaceKind<GdiScreen>);
    if (code == 0) AddSurface(*out, nullptr, *out, nullptr);
    return code;
}

std::int32_t ScreenDevice::CreateGdiScreenSimple(MemoryScreen** out, std::int32_t width, std::int32_t height,
                                                 std::uint8_t depth, std::uint8_t withCanvas) {
    const std::int32_t code = MakeObject(
        out, 2, [] { return Allocate<MemoryScreen>(); },
        [&](MemoryScreen* screen) { return screen->CreateSimple(width, height, depth, withCanvas != 0); },
        DeleteSurfaceKind<MemoryScreen>);
    if (code == 0) AddSurface(*out, nullptr, *out, nullptr);
    return code;
}

std::int32_t ScreenDevice::CreateImage(Image** out, std::int32_t width, std::int32_t height, std::uint8_t depth,
                                       std::uint8_t flags) {
    const std::int32_t code = MakeObject(
        out, 4, [] { return Allocate<Image>(); },
        [&](Image* image) { return image->Create(width, height, depth, flags); }, DeleteSurfaceKind<Image>);
    // The image is passed in the last place as well, which files it in the image table and makes
    // it eligible for HandOverSprite.
    if (code == 0) AddSurface(*out, nullptr, nullptr, *out);
    return code;
}

std::int32_t ScreenDevice::LoadImage(Image** out, const char* fileName, const std::uint8_t* data,
                                     std::int32_t size, std::uint8_t flags) {
    const std::int32_t code = MakeObject(
        out, 6, [] { return Allocate<Image>(); },
        [&](Image* image) { return image->Load(fileName, data, size, flags); }, DeleteSurfaceKind<Image>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, *out);
    return code;
}

std::int32_t ScreenDevice::LoadIndexedImage(Image** out, const char* fileName, const std::uint8_t* data,
                                            std::int32_t size, std::uint8_t flags) {
    const std::int32_t code = MakeObject(
        out, 6, [] { return Allocate<Image>(); },
        [&](Image* image) { return image->LoadIndexed(fileName, data, size, flags); }, DeleteSurfaceKind<Image>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, *out);
    return code;
}

std::int32_t ScreenDevice::CreateImageFromText(Image** out, const char* text, Font* font, std::uint8_t flags) {
    const std::int32_t code = MakeObject(
        out, 6, [] { return Allocate<Image>(); },
        [&](Image* image) { return image->CreateFromText(text, font, flags); }, DeleteSurfaceKind<Image>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, *out);
    return code;
}

std::int32_t ScreenDevice::CopyImage(Image** out, const Image* source, std::uint8_t flags) {
    const std::int32_t code = MakeObject(
        out, 4, [] { return Allocate<Image>(); },
        [&](Image* image) { return image->CopyFrom(source, flags); }, DeleteSurfaceKind<Image>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, *out);
    return code;
}

std::int32_t ScreenDevice::CreateVideoFrameSurface(VideoFrameSurface** out) {
    // There is nothing to initialise, so the step always answers 0 and the only failure is the
    // allocation code 1.
    const std::int32_t code = MakeObject(
        out, 1, [] { return Allocate<VideoFrameSurface>(); }, [](VideoFrameSurface*) { return 0; },
        DeleteSurfaceKind<VideoFrameSurface>);
    if (code == 0) AddSurface(*out, nullptr, nullptr, nullptr);
    return code;
}

std::int32_t ScreenDevice::CreateSurfaceSprite(SurfaceSprite** out, Surface* image, const RECT* sourceRect,
                                               std::int32_t x, std::int32_t y) {
    const std::int32_t code = MakeObject(
        out, 2, []() -> SurfaceSprite* { return Allocate<SurfaceSprite>(); },
        [&](SurfaceSprite* sprite) { return sprite->SetUp(image, sourceRect, x, y); }, DeletePlain<SurfaceSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateSurfaceSpriteEx(SurfaceSprite** out, Surface* image, const RECT* sourceRect,
                                                 std::int32_t x, std::int32_t y) {
    const std::int32_t code = MakeObject(
        out, 2, []() -> SurfaceSprite* { return Allocate<SurfaceSpriteEx>(); },
        [&](SurfaceSprite* sprite) { return sprite->SetUp(image, sourceRect, x, y); }, DeletePlain<SurfaceSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateTransitionSprite(TransitionSprite** out, Surface* source, Surface* target,
                                                  std::int32_t routine, std::int32_t x, std::int32_t y,
                                                  std::int32_t progress) {
    const std::int32_t code = MakeObject(
        out, 2, [this] { return Allocate<TransitionSprite>(this); },
        [&](TransitionSprite* sprite) { return sprite->SetUp(source, target, routine, x, y, progress, 0, 0); },
        DeletePlain<TransitionSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateTexturedQuad(TexturedQuadSprite** out, Texture* texture, const RECT* sourceRect,
                                              std::int32_t x, std::int32_t y) {
    const std::int32_t code = MakeObject(
        out, 2, []() -> TexturedQuadSprite* { return Allocate<TexturedQuadSprite>(); },
        [&](TexturedQuadSprite* quad) { return quad->SetUp(texture, sourceRect, x, y); },
        DeletePlain<TexturedQuadSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateTexturedQuadEx(TexturedQuadSprite** out, Texture* texture, const RECT* sourceRect,
                                                std::int32_t x, std::int32_t y) {
    // Differs from CreateTexturedQuad only in the class allocated. The Ex form accepts texture
    // screens alone, so another kind of texture makes SetUp answer 1 and the new quad is deleted.
    const std::int32_t code = MakeObject(
        out, 2, []() -> TexturedQuadSprite* { return Allocate<TexturedQuadSpriteEx>(); },
        [&](TexturedQuadSprite* quad) { return quad->SetUp(texture, sourceRect, x, y); },
        DeletePlain<TexturedQuadSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreatePolygon(PolygonSprite** out, std::int32_t count, std::int32_t* xs, std::int32_t* ys,
                                         std::uint32_t colour, std::uint8_t primitiveType, std::uint8_t adoptArrays) {
    *out = nullptr;
    // Written out instead of using MakeObject because of the adopted arrays: their ownership has
    // to be settled on the allocation failure too.
    PolygonSprite* polygon = Allocate<PolygonSprite>();
    if (!polygon) {
        // The polygon would have adopted them.
        if (adoptArrays) {
            delete[] xs;
            delete[] ys;
        }
        return 2;
    }
    const std::int32_t code = polygon->SetUp(count, xs, ys, colour, primitiveType, adoptArrays != 0);
    // SetUp has already settled the arrays. Code 1 leaves them with the caller, while code 2 has
    // freed adopted ones, so they must not be freed again here.
    if (code != 0) {
        delete polygon;
        return code;
    }
    AddDrawable(polygon);
    *out = polygon;
    return 0;
}

std::int32_t ScreenDevice::CreateColourRect(ColourRectSprite** out, std::int32_t width, std::int32_t height,
                                            std::uint32_t colour, std::int32_t x, std::int32_t y) {
    const std::int32_t code = MakeObject(
        out, 1, [] { return Allocate<ColourRectSprite>(); },
        [&](ColourRectSprite* rect) { return rect->SetUp(width, height, colour, x, y); },
        DeletePlain<ColourRectSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateTriangle(TriangleSprite** out, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                          std::int32_t y2, std::int32_t x3, std::int32_t y3, std::uint32_t colour,
                                          std::int32_t x, std::int32_t y) {
    const std::int32_t code = MakeObject(
        out, 2, [] { return Allocate<TriangleSprite>(); },
        [&](TriangleSprite* triangle) { return triangle->SetUp(x1, y1, x2, y2, x3, y3, colour, x, y); },
        DeletePlain<TriangleSprite>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateRenderStateBlock(RenderStateBlock** out) {
    // State blocks are listed as drawables, so they are pinned, released by owner and deleted in
    // the same way as sprites made of primitives.
    const std::int32_t code = MakeObject(
        out, 1, [] { return Allocate<RenderStateBlock>(); }, [](RenderStateBlock*) { return 0; },
        DeletePlain<RenderStateBlock>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateTextureStageBlock(TextureStageBlock** out) {
    const std::int32_t code = MakeObject(
        out, 1, [] { return Allocate<TextureStageBlock>(); }, [](TextureStageBlock*) { return 0; },
        DeletePlain<TextureStageBlock>);
    if (code == 0) AddDrawable(*out);
    return code;
}

std::int32_t ScreenDevice::CreateGdiFont(Font** out, const char* face, std::int32_t size) {
    // SetFont gets the size and face and may refuse them; the font is then deleted and its code
    // returned. Only a font that was set up reaches the list.
    const std::int32_t code = MakeObject(
        out, 2, []() -> Font* { return Allocate<GdiFont>(); },
        [&](Font* font) { return font->SetFont(size, false, 0, face); }, DeletePlain<Font>);
    if (code == 0) AddFont(*out);
    return code;
}

std::int32_t ScreenDevice::CreateAntialiasFont(Font** out, const char* face, std::int32_t size) {
    const std::int32_t code = MakeObject(
        out, 2, []() -> Font* { return Allocate<AntialiasFont>(); },
        [&](Font* font) { return font->SetFont(size, false, 0, face); }, DeletePlain<Font>);
    if (code == 0) AddFont(*out);
    return code;
}

std::int32_t ScreenDevice::CreateSprite(Sprite** out, Surface* image, const RECT* sourceRect, std::int32_t x,
                                        std::int32_t y) {
    const std::int32_t code = MakeObject(
        out, 3, [] { return Allocate<Sprite>(); },
        [&](Sprite* sprite) { return sprite->SetImage(image, sourceRect, x, y); }, DeletePlain<Sprite>);
    if (code == 0) AddSprite(*out);
    return code;
}

std::int32_t ScreenDevice::CreateFillRectSprite(FillRectSprite** out, std::int32_t x, std::int32_t y,
                                                std::uint32_t colour, std::int32_t width, std::int32_t height) {
    const std::int32_t code = MakeObject(
        out, 1, [] { return Allocate<FillRectSprite>(); },
        [&](FillRectSprite* sprite) { return sprite->Setup(width, height, colour, x, y); },
        DeletePlain<FillRectSprite>);
    if (code == 0) AddSprite(*out);
    return code;
}

std::int32_t ScreenDevice::CloneSprite(Sprite** out, const Sprite* source) {
    const std::int32_t code = MakeObject(
        out, 2, [] { return Allocate<Sprite>(); }, [&](Sprite* sprite) { return sprite->CopyFrom(source); },
        DeletePlain<Sprite>);
    if (code == 0) {
        AddSprite(*out);
        // The copy may show a picture that this device does not list, for instance one belonging
        // to another owner. Lending it lets the device hear when the picture goes and reset the
        // copy. A picture already known here is left as it is.
        LendPictureOf(*out);
    }
    return code;
}

// ---------------------------------------------------------------- release

std::int32_t ScreenDevice::ReleaseImage(const void* surface) {
    if (!surface) return 1;
    const auto it = FindSurfaceEntry(surface);
    if (it == m_surfaces.end()) return 2;
    if (it->pins > 0) return 3;
    // The copy is needed because erase destroys the entry. Erasing before DeleteSurface keeps the
    // dying surface out of the list walks that DetachSurface and the listeners may cause.
    const SurfaceEntry entry = *it;
    m_surfaces.erase(it);
    DeleteSurface(entry);
    return 0;
}

std::int32_t ScreenDevice::ReleaseImageRef(Surface** surface) {
    const std::int32_t code = ReleaseImage(*surface);
    // The caller's pointer is cleared only on success; after a refusal it still names a living
    // object or whatever it held before.
    if (code == 0) *surface = nullptr;
    return code;
}

// Uses the codes of ReleaseImage: 0, 1 for null, 2 for not listed, 3 for pinned.
std::int32_t ScreenDevice::ReleaseDrawable(DeviceDrawable* drawable) {
    if (!drawable) return 1;
    for (auto it = m_drawables.begin(); it != m_drawables.end(); ++it) {
        if (it->drawable != drawable) continue;
        if (it->pins > 0) return 3;
        m_drawables.erase(it);
        DeleteDrawable(drawable);
        return 0;
    }
    return 2;
}

std::int32_t ScreenDevice::ReleaseFont(Font** font) {
    if (!*font) return 1;
    for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it) {
        if (it->font != *font) continue;
        if (it->pins > 0) return 3;
        m_fonts.erase(it);
        // The caller's pointer is read here and cleared only afterwards, so it must stay unchanged
        // while the deletion listeners run.
        DeleteFont(*font);
        *font = nullptr;
        return 0;
    }
    return 2;
}

std::int32_t ScreenDevice::ReleaseSprite(Drawable* sprite) {
    if (!sprite) return 1;
    for (auto it = m_sprites.begin(); it != m_sprites.end(); ++it) {
        if (it->sprite != sprite) continue;
        if (it->pins > 0) return 3;
        m_sprites.erase(it);
        DeleteSprite(sprite);
        return 0;
    }
    return 2;
}

std::int32_t ScreenDevice::ReleaseSpriteRef(Drawable** sprite) {
    const std::int32_t code = ReleaseSprite(*sprite);
    if (code == 0) *sprite = nullptr;
    return code;
}

// Bit 0 of flags includes the surfaces, bit 1 turns the choice round. With key 5, flags 1 releases
// unpinned drawables and surfaces stamped 5, while flags 3 releases those stamped with anything
// else. Sprites and fonts are left alone.
void ScreenDevice::ReleaseDrawablesByOwner(std::uint32_t key, std::uint8_t flags) {
    const bool invert = (flags & 2) != 0;
    for (auto it = m_drawables.begin(); it != m_drawables.end();) {
        // Comparing with invert by != acts as an exclusive or: a match is taken when invert is
        // false, a mismatch when it is true. Pinned entries stay in both cases.
        if (it->pins == 0 && (it->drawable->m_ownerKey == key) != invert) {
            DeviceDrawable* drawable = it->drawable;
            // The iterator moves on before the object is deleted, so the loop does not step from
            // an erased entry.
            it = m_drawables.erase(it);
            DeleteDrawable(drawable);
        } else {
            ++it;
        }
    }
    if (!(flags & 1)) return;
    // Surfaces come after the drawables, so the drawables just released no longer have to be told
    // to forget them.
    for (auto it = m_surfaces.begin(); it != m_surfaces.end();) {
        if (it->pins == 0 && (it->surface->OwnerKey() == key) != invert) {
            const SurfaceEntry entry = *it;
            it = m_surfaces.erase(it);
            DeleteSurface(entry);
        } else {
            ++it;
        }
    }
}

// Selects like ReleaseDrawablesByOwner, but by the sprite key and with a plain nonzero invert.
// Pictures shown by the sprites are not released here.
void ScreenDevice::ReleaseSpritesByOwner(std::uint32_t key, std::uint8_t invert) {
    for (auto it = m_sprites.begin(); it != m_sprites.end();) {
        if (it->pins == 0 && (static_cast<std::uint32_t>(it->sprite->OwnerKey()) == key) != (invert != 0)) {
            Drawable* sprite = it->sprite;
            it = m_sprites.erase(it);
            DeleteSprite(sprite);
        } else {
            ++it;
        }
    }
}

// Pinned fonts stay listed. DeleteFont also makes the text surfaces forget each font that goes.
void ScreenDevice::ReleaseAllFonts() {
    for (auto it = m_fonts.begin(); it != m_fonts.end();) {
        if (it->pins > 0) {
            ++it;
            continue;
        }
        Font* font = it->font;
        it = m_fonts.erase(it);
        DeleteFont(font);
    }
}

void ScreenDevice::ReleaseAllSprites() {
    for (auto it = m_sprites.begin(); it != m_sprites.end();) {
        if (it->pins > 0) {
            ++it;
            continue;
        }
        Drawable* sprite = it->sprite;
        it = m_sprites.erase(it);
        DeleteSprite(sprite);
    }
}

// Deletes users before the things they use: drawables, sprites, then surfaces. DetachSurface then
// has only pinned and lent users left to deal with. Fonts and lent objects are not touched.
void ScreenDevice::DeleteEverything(bool includingPinned) {
    for (auto it = m_drawables.begin(); it != m_drawables.end();) {
        if (it->pins > 0 && !includingPinned) {
            ++it;
            continue;
        }
        DeviceDrawable* drawable = it->drawable;
        it = m_drawables.erase(it);
        DeleteDrawable(drawable);
    }
    for (auto it = m_sprites.begin(); it != m_sprites.end();) {
        if (it->pins > 0 && !includingPinned) {
            ++it;
            continue;
        }
        Drawable* sprite = it->sprite;
        it = m_sprites.erase(it);
        DeleteSprite(sprite);
    }
    for (auto it = m_surfaces.begin(); it != m_surfaces.end();) {
        if (it->pins > 0 && !includingPinned) {
            ++it;
            continue;
        }
        const SurfaceEntry entry = *it;
        it = m_surfaces.erase(it);
        DeleteSurface(entry);
    }
    // The drawing list is emptied even when pinned drawables survive.
    m_drawingList.Clear();
}

// Pinned objects survive this call; only the destructor passes true.
void ScreenDevice::DestroyAllObjects() { DeleteEverything(false); }

std::int32_t ScreenDevice::RestoreObjects(bool onlyIfLost) {
    // One surface that cannot be rebuilt (a file gone) must not leave every later one broken.
    std::int32_t first = 0;
    // Restores surfaces first, then the device states, then the drawables. A failure does not stop
    // the work, and the first nonzero code is the one returned: if three surfaces answer 0, 4 and
    // 7, the result is 4 and the states and drawables are still restored.
    for (SurfaceEntry& e : m_surfaces) {
        const std::int32_t code = e.surface->Restore(onlyIfLost);
        if (code != 0 && first == 0) first = code;
    }
    const std::int32_t states = ReapplyStates();
    if (states != 0 && first == 0) first = states;
    const std::int32_t drawables = m_drawingList.RestoreAll();
    if (drawables != 0 && first == 0) first = drawables;
    return first;
}
