/*
 * Gathers what a save needs from the running game and hands restored parts back to it. Saving
 * appends each part to the caller's buffer; restoring parses history and frame state into pending
 * members until they are committed or dropped. For the thumbnail, a SavePicture borrowed from an
 * image goes to RenderThumbnail, which tries a filtered stretch before point sampling. Access to
 * the scenario frame goes through Frame(), which decides whether there is one to use.
 */
#include "game/save/save_services.h"

#include <cstring>
#include <new>

#include "framework/files/author_log.h"
#include "framework/util/byte_cursor.h"
#include "game/commands/choice_list_marks.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/tgs/tgs_frame.h"

namespace L = SaveFileLayout;

// The result borrows the image's pixels, so it must not be used once the image is recreated or
// freed. Null bits mark an unusable image, which is how LoadSysImage notices one.
SavePicture SavePictureOf(Image* image) {
    SavePicture picture;
    if (!image || !image->Bits() || image->Depth() != 32 || image->Width() <= 0 || image->Height() <= 0) {
        return picture;
    }
    picture.bits = image->Bits();
    picture.width = image->Width();
    picture.height = image->Height();
    picture.pitch = image->Pitch();
    return picture;
}

bool SampleThumbnail(const SavePicture& picture, SaveThumbnailPixels& thumbnail) {
    if (!picture.bits || picture.width <= 0 || picture.height <= 0 || picture.bitsPerPixel != 32) {
        return false;
    }
    thumbnail.resize(L::kThumbnailWidth * L::kThumbnailHeight);
    for (std::int32_t y = 0; y < L::kThumbnailHeight; ++y) {
        // Takes the source row at y * height / 68, which stays below the height as y ends at 67:
        // in a picture 720 high, row 1 reads 10 and row 67 reads 709. The product is 64-bit so
        // that it cannot overflow.
        const std::uint32_t* row =
            picture.Row(static_cast<std::int32_t>(static_cast<std::int64_t>(y) * picture.height / L::kThumbnailHeight));
        for (std::int32_t x = 0; x < L::kThumbnailWidth; ++x) {
            thumbnail[y * L::kThumbnailWidth + x] =
                row[(static_cast<std::int64_t>(x) * picture.width) / L::kThumbnailWidth];
        }
    }
    return true;
}

namespace {

// Stretch type of the library's tent filter: every screen pixel under a thumbnail pixel counts,
// where point sampling would pick one and let fine patterns alias.
constexpr std::int32_t kFilteredStretch = 2;

// The screen stretched onto the thumbnail by the pixel-operation library as a copy (mode 0,
// opacity 255): 0; 1 without the library (or when it refuses); 2 no memory for the pictures.
int StretchThumbnail(const SavePicture& picture, SaveThumbnailPixels& thumbnail) {
    // An unusable picture gives 1, so RenderThumbnail goes on to SampleThumbnail, which refuses it
    // too, and the result is 3.
    if (!picture.bits || picture.width <= 0 || picture.height <= 0 || picture.bitsPerPixel != 32) return 1;
    Image source;
    Image small;
    if (source.Create(picture.width, picture.height, 32, 0) != 0 ||
        small.Create(L::kThumbnailWidth, L::kThumbnailHeight, 32, 0) != 0) {
        return 2;
    }
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::memcpy(source.Row(y), picture.Row(y), static_cast<std::size_t>(picture.width) * 4);
    }
    if (small.StretchBlendRect(&source, 0, kFilteredStretch, 255, 0, nullptr, 0, 0, nullptr) != 0) return 1;
    thumbnail.resize(L::kThumbnailWidth * L::kThumbnailHeight);
    for (std::int32_t y = 0; y < L::kThumbnailHeight; ++y) {
        std::memcpy(&thumbnail[y * L::kThumbnailWidth], small.Row(y), L::kThumbnailWidth * 4);
    }
    return 0;
}

}  // namespace

// The program's own kernels have no filtered stretch: without the library the screen is
// point-sampled, so that a save never fails for want of it.
int ProgramSaveServices::RenderThumbnail(const SavePicture& screen, bool, SaveThumbnailPixels& thumbnail) {
    try {
        const int stretched = StretchThumbnail(screen, thumbnail);
        // Only 1 leads to point sampling; lack of memory is returned at once.
        if (stretched != 1) return stretched;
        return SampleThumbnail(screen, thumbnail) ? 0 : 3;
    } catch (const std::bad_alloc&) {
        return 2;
    }
}

ProgramSaveServices::ProgramSaveServices(SobMessageText& messageText, TgsHost& tgsHost)
    : m_messageText(messageText), m_tgsHost(tgsHost) {}

ProgramSaveServices::~ProgramSaveServices() = default;

// Works in two passes: the size is asked first and the buffer grown by it, then the record is
// written into the new room. On failure the buffer shrinks to its old length, so parts appended
// before stay intact.
bool ProgramSaveServices::SaveHistory(std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    const std::uint32_t size = m_messageText.HistorySaveSize();
    out.resize(start + size);
    // Made only after the resize, which may move the buffer.
    ByteCursor cursor(out.data() + start, size);
    // The record must fill exactly the room its size asked for.
    if (m_messageText.SaveHistory(&cursor) != 0 || cursor.Remaining() != 0) {
        out.resize(start);
        return false;
    }
    return true;
}

bool ProgramSaveServices::ReadHistory(const std::uint8_t*& cursor, const std::uint8_t* end, bool keepHistory) {
    if (!cursor || end < cursor) return false;
    ByteCursor reader(static_cast<const void*>(cursor), static_cast<std::size_t>(end - cursor));
    MessageText::ParsedHistory parsed;
    if (m_messageText.ParseHistory(&reader, keepHistory, &parsed) != 0) return false;
    // Cursor and pending value change only after the whole parse succeeded, so a refused record
    // leaves both as they were.
    cursor = reader.Position();
    m_pendingHistory = std::move(parsed);
    m_hasPendingHistory = true;
    return true;
}

// A current frame made over another host counts as no frame here, so its state is neither saved
// nor overwritten.
TgsFrame* ProgramSaveServices::Frame() const {
    TgsFrame* const frame = TgsFrame::Current();
    return frame && &frame->Host() == &m_tgsHost ? frame : nullptr;
}

bool ProgramSaveServices::LoadHeld() {
    const TgsFrame* const frame = Frame();
    return frame && frame->LoadLanded();
}

bool ProgramSaveServices::SaveTgsState(std::vector<std::uint8_t>& out, bool withHistory) {
    TgsFrame* const frame = Frame();
    if (!frame) return false;
    const std::size_t start = out.size();
    // The same `withHistory` goes to the measuring and the writing call, as the written length
    // must match the reserved one.
    const std::uint32_t size = frame->FrameStateSize(withHistory);
    out.resize(start + size);
    ByteCursor cursor(out.data() + start, size);
    if (frame->SaveFrameState(&cursor, withHistory) != 0 || cursor.Remaining() != 0) {
        out.resize(start);
        return false;
    }
    return true;
}

bool ProgramSaveServices::ReadTgsState(const std::uint8_t*& cursor, const std::uint8_t* end, bool withHistory) {
    TgsFrame* const frame = Frame();
    if (!frame || !cursor || end < cursor) return false;
    ByteCursor reader(static_cast<const void*>(cursor), static_cast<std::size_t>(end - cursor));
    if (frame->ParseFrameState(&reader, withHistory, &m_pendingTgs) != 0) return false;
    cursor = reader.Position();
    return true;
}

void ProgramSaveServices::CommitPending() {
    if (m_hasPendingHistory) {
        // Cleared before the hand-over, so that a second call does not commit the moved-from
        // value.
        m_hasPendingHistory = false;
        m_messageText.CommitHistory(std::move(m_pendingHistory));
    }
    // A frame state commits only into the frame that read it (CommitFrameState checks).
    if (m_pendingTgs.Valid()) {
        if (TgsFrame* const frame = Frame()) frame->CommitFrameState(std::move(m_pendingTgs));
        // Released whether or not a frame took it: a state without its frame must not wait for a
        // later commit.
        m_pendingTgs.Release();
    }
}

void ProgramSaveServices::DiscardPending() {
    m_pendingHistory = MessageText::ParsedHistory();
    m_hasPendingHistory = false;
    m_pendingTgs.Release();
}

// As command 493 does: the choice list loses its marks before the choices go.
void ProgramSaveServices::ReleaseMessageBuffers() {
    ClearChoiceMarks();
    m_messageText.ReleaseBuffers();
}

bool ProgramSaveServices::TgsSaveSource(bool withOverlay, SavePicture& screen, std::string& frameImage,
                                        std::string& title) {
    TgsFrame* const frame = Frame();
    ScreenBuffer* const buffer = frame ? frame->Screen() : nullptr;
    if (!buffer) return false;
    Image* const target = buffer->GetImage();
    Canvas* const canvas = buffer->GetCanvas();
    // The canvas is drawn anew into a work image. If a condition or the rendering fails, the
    // screen's present pixels are used, and `withOverlay` then has no effect.
    if (canvas && target && canvas->Target() == target && target->Bits() &&
        m_screenWork.Create(target->Width(), target->Height(), 32, 0) == 0 &&
        canvas->Render(&m_screenWork, 2, -1, withOverlay) == 0) {
        screen = SavePictureOf(&m_screenWork);
    } else {
        screen = SavePictureOf(target);
    }
    // The true returned below means that a frame with a screen exists; the picture may still have
    // null bits if its image is not usable.
    const BackgroundLayer& shown = frame->Background(0);
    frameImage.assign(shown.name, strnlen(shown.name, sizeof shown.name));
    title.assign(frame->sceneTitle, strnlen(frame->sceneTitle, sizeof frame->sceneTitle));
    return true;
}

bool ProgramSaveServices::LoadSysImage(const std::string& name, SavePicture& picture) {
    // A game without its own thumbnail picture gets one drawn from the screen.
    OptionalFiles optional;
    if (m_sysImage.Load(name.c_str(), nullptr, 0, 0) != 0) return false;
    // A loaded image of another depth than 32 bits gives null bits and counts as not loaded.
    picture = SavePictureOf(&m_sysImage);
    return picture.bits != nullptr;
}

// Inside a scenario the comment is the frame's current message; otherwise the SOB message text's.
bool ProgramSaveServices::MessageTextForSave(std::string& text) {
    if (TgsFrame* const frame = Frame()) return frame->GetMessageTextForSave(&text) == 0;
    // The first call only measures, its size including the closing zero; the second must return
    // the same size. A ten-byte text gives 11 and is cut back to 10. `text` is replaced only at
    // the end, so a failure leaves it alone.
    const std::uint32_t size = m_messageText.StripControls(nullptr, 0, true);
    if (size == 0) return false;
    std::string stripped(size, '\0');
    if (m_messageText.StripControls(&stripped[0], size, true) != size) return false;
    stripped.resize(size - 1);
    text.swap(stripped);
    return true;
}
