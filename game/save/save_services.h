// SaveServices: what the save files need of the scenario presentation and the graphics core. The
// script engine calls them while it writes and restores snapshots and thumbnails; tests put
// their own in place, and ProgramSaveServices is the program's own: the SOB message text's
// history and comment text, and for the TGS frame state and the screen rendering what is there
// until those subsystems give them.
//
// Restoring reads every part before anything changes: ReadHistory and ReadTgsState parse into a
// pending value that CommitPending makes current and DiscardPending drops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/save/save_file_format.h"
#include "graphics/image/image.h"
#include "scenario/text/sob_message_text.h"
#include "scenario/tgs/tgs_frame_state.h"

class TgsFrame;
class TgsHost;

// A picture of 32-bit pixels, 0xAARRGGBB, seen row by row in the picture's own order.
struct SavePicture {
    std::uint8_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;  // bytes from a row to the next in the picture's order
    std::int32_t bitsPerPixel = 32;

    std::uint32_t* Row(std::int32_t y) const { return reinterpret_cast<std::uint32_t*>(bits + y * pitch); }
};

class Image;
// The pixels of a 32-bit image; no pixels for any other (or none).
SavePicture SavePictureOf(Image* image);

class SaveServices {
public:
    virtual ~SaveServices() = default;

    // The SOB message text's history, appended to `out`; false when it cannot be saved.
    virtual bool SaveHistory(std::vector<std::uint8_t>& out) = 0;
    // Parses a saved history from [cursor, end), moving the cursor past it; false when it does
    // not read. `keepHistory` is APP_CFG byte 30.
    virtual bool ReadHistory(const std::uint8_t*& cursor, const std::uint8_t* end, bool keepHistory) = 0;

    virtual bool HasTgsFrame() = 0;
    // True while a game loaded inside the frame's run waits for the run to return: the variables
    // and the message history are the loaded game's already, the frame's part is not yet.
    virtual bool LoadHeld() = 0;
    // The frame's state, with its text history when `withHistory` (the snapshot's history byte).
    virtual bool SaveTgsState(std::vector<std::uint8_t>& out, bool withHistory) = 0;
    virtual bool ReadTgsState(const std::uint8_t*& cursor, const std::uint8_t* end, bool withHistory) = 0;

    virtual void CommitPending() = 0;
    virtual void DiscardPending() = 0;

    // Frees the message text's buffers, as a loaded game starts with none.
    virtual void ReleaseMessageBuffers() = 0;

    // With a TGS frame: its screen (with the overlay list when `withOverlay`), frame-image name
    // and title; false without a frame. The picture stays valid until the next call.
    virtual bool TgsSaveSource(bool withOverlay, SavePicture& screen, std::string& frameImage, std::string& title) = 0;
    // The message text shown now, for the comment; false when there is none.
    virtual bool MessageTextForSave(std::string& text) = 0;

    // Loads the image "SYS_<name>"; the picture stays valid until the next call. False when it
    // does not load.
    virtual bool LoadSysImage(const std::string& name, SavePicture& picture) = 0;
    // Renders the screen into a 120 x 68 thumbnail (`finalFlag`: APP_CFG byte 183 is 0): 0, 2 when
    // the thumbnail cannot be made, 3 when the work picture cannot be made.
    virtual int RenderThumbnail(const SavePicture& screen, bool finalFlag, SaveThumbnailPixels& thumbnail) = 0;
};

// The program's services: the history, buffers and comment text of the SOB message text it is
// given (its history record; a record that does not read whole is refused and the history in
// effect stays), the state of the TGS frame made over the given host (read into a pending value
// that only CommitPending puts in effect), the frame's screen rendered whole with its shown
// background's name and the scene title, SYS_ images of 32 bits through the image loaders, and
// a thumbnail stretched from the screen with the pixel-operation library's filter (point-sampled
// without the library).
class ProgramSaveServices : public SaveServices {
public:
    ProgramSaveServices(SobMessageText& messageText, TgsHost& tgsHost);
    ~ProgramSaveServices() override;

    bool SaveHistory(std::vector<std::uint8_t>& out) override;
    bool ReadHistory(const std::uint8_t*& cursor, const std::uint8_t* end, bool keepHistory) override;
    bool HasTgsFrame() override { return Frame() != nullptr; }
    bool LoadHeld() override;
    // False when the frame cannot write its state (no module current).
    bool SaveTgsState(std::vector<std::uint8_t>& out, bool withHistory) override;
    bool ReadTgsState(const std::uint8_t*& cursor, const std::uint8_t* end, bool withHistory) override;
    void CommitPending() override;
    void DiscardPending() override;
    void ReleaseMessageBuffers() override;
    // The frame's screen through its canvas (or its back buffer as it stands when it has none);
    // the frame-image name is page 0's background name. False for a frame without a screen (one
    // made over a host without screen services), whose saves keep command 41's source.
    bool TgsSaveSource(bool withOverlay, SavePicture& screen, std::string& frameImage, std::string& title) override;
    // The first page of the message without its markup, its line breaks as CR LF.
    bool MessageTextForSave(std::string& text) override;
    bool LoadSysImage(const std::string& name, SavePicture& picture) override;
    int RenderThumbnail(const SavePicture& screen, bool finalFlag, SaveThumbnailPixels& thumbnail) override;

private:
    // The current frame when it was made over this program's host.
    TgsFrame* Frame() const;

    SobMessageText& m_messageText;
    TgsHost& m_tgsHost;
    MessageText::ParsedHistory m_pendingHistory;
    bool m_hasPendingHistory = false;
    TgsFrameStatePending m_pendingTgs;
    // The pictures handed out by TgsSaveSource and LoadSysImage.
    Image m_screenWork;
    Image m_sysImage;
};

// A point-sampled 120 x 68 copy of a 32-bit picture, rows in its order: false when the picture
// has no pixels.
bool SampleThumbnail(const SavePicture& picture, SaveThumbnailPixels& thumbnail);
