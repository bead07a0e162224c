/*
 * Lets scripts change the screen device's settings, release its objects, read its display state,
 * and drive the image-loader host's cache and plug-ins. Each body reads its arguments from a block
 * of words and answers with one result word. The device and host are looked up again at each use
 * through the command services, so a body tests for null before using them and has its own answer
 * for a missing one. The list at the end turns the bodies into the exported commands by wrapping
 * each in a guard with a failure value.
 */
#include "game/commands/device_commands.h"

#include "framework/images/image_loader_host.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "graphics/device/screen_device.h"

using command_args::Byte;
using command_args::Int;
using command_args::Result;
using file_script_words::PutOptionalOut;
using file_script_words::Text;

namespace {

// The body is a template argument of the guard, so it must be declared above the line that uses
// this macro, under the command's name with Body added.
#define DEVICE_COMMAND(name, failure)                           \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

ScreenDevice* Device() { return CommandScreenDevice(); }
ImageLoaderHost* Host() { return CommandImageHost(); }

// ---- Screen device ----

std::uint32_t CmdSetPresentationModeBody(std::uint32_t* w) {
    if (Device()) Device()->hardwareCanvasMode = Byte(w[0]);
    return 0;
}

std::uint32_t CmdGetPresentationModeBody(std::uint32_t*) { return Device() ? Device()->hardwareCanvasMode : 0; }

std::uint32_t CmdSetScreenClearColourBody(std::uint32_t* w) {
    if (ScreenDevice* const device = Device()) {
        for (int i = 0; i < 3; ++i) device->backgroundColour[i] = Byte(w[i]);
    }
    return 0;
}

std::uint32_t CmdSetClearEachFrameBody(std::uint32_t* w) {
    // Only bit 0 counts: 3 turns clearing on, 2 turns it off.
    SetClearEachFrame((w[0] & 1) != 0);
    return 0;
}

std::uint32_t CmdDestroyAllGraphicsObjectsBody(std::uint32_t*) {
    if (Device()) Device()->DestroyAllObjects();
    return 0;
}

std::uint32_t CmdSetObjectOwnerKeyBody(std::uint32_t* w) {
    ScreenDevice* const device = Device();
    if (!device) return 0;
    // The old key is the result, so a script can put it back afterwards; 0 is also the answer
    // without a device.
    const std::uint32_t previous = device->objectOwnerKey;
    device->objectOwnerKey = w[0];
    return previous;
}

std::uint32_t CmdReleaseDrawablesByOwnerBody(std::uint32_t* w) {
    // The whole mode byte goes on: bit 1 inverts the match, bit 0 frees the key's surfaces too.
    if (Device()) Device()->ReleaseDrawablesByOwner(w[0], Byte(w[1]));
    return 0;
}

std::uint32_t CmdIsFullScreenBody(std::uint32_t*) { return Device() && Device()->displayState != 2 ? 1 : 0; }

std::uint32_t CmdGetLetterboxRectBody(std::uint32_t* w) {
    ScreenDevice* const device = Device();
    // Without a letterbox the result is 0 and the script's variables keep their values.
    if (!device || device->letterboxInUse == 0) return 0;
    // letterboxDest holds the game area's origin and scaled size.
    const RECT& area = device->letterboxDest;
    PutOptionalOut(w[0], static_cast<std::int32_t>(area.left));
    PutOptionalOut(w[1], static_cast<std::int32_t>(area.top));
    // The right and bottom fields hold a width and a height here, so the far edges are sums: left
    // 80 with right 640 gives 720.
    PutOptionalOut(w[2], static_cast<std::int32_t>(area.left + area.right));
    PutOptionalOut(w[3], static_cast<std::int32_t>(area.top + area.bottom));
    return 1;
}

// ---- Image-loader host ----

std::uint32_t CmdSetImageCacheLimitBody(std::uint32_t* w) {
    // The settings port needs no null test, because CommandDeviceSettings falls back on a static
    // object.
    if (Host()) Host()->SetCacheLimit(ImageCacheLimitFor(Int(w[0]), CommandDeviceSettings()->ImageCacheSetting()));
    return 0;
}

std::uint32_t CmdPreloadImageBody(std::uint32_t* w) {
    const char* const name = Text(w[0]);
    // A missing host is reported before a missing name, so 2 from here means that the host was
    // there.
    if (!Host()) return 1;
    if (!name) return 2;
    return Result(Host()->Preload(name));
}

std::uint32_t CmdLoadImagePluginBody(std::uint32_t* w) {
    const char* const path = Text(w[0]);
    if (!Host()) return 5;
    if (!path) return 1;
    return Result(Host()->LoadPlugin(path));
}

std::uint32_t CmdScanImagePluginFolderBody(std::uint32_t* w) {
    const char* const folder = Text(w[0]);
    if (!Host() || !folder) return Result(-1);
    return Result(Host()->ScanFolder(folder));
}

std::uint32_t CmdUnloadImagePluginBody(std::uint32_t* w) {
    if (!Host()) return 0;
    // -1 stands for every plug-in; other values go to the host as they are.
    if (Int(w[0]) == -1) {
        Host()->UnloadAll();
    } else {
        Host()->Unload(Int(w[0]));
    }
    return 0;
}

std::uint32_t CmdCallImagePluginAssistBody(std::uint32_t* w) {
    if (!Host()) return Result(-2);
    for (const ImageLoaderRecord& record : Host()->Records()) {
        if (record.type != Int(w[0])) continue;
        // A matching record without this entry point is passed over, so a later record of the same
        // type can still answer.
        if (!record.assist2) continue;
        // The plug-in gets the script's own words after the type, and its result goes back
        // unchanged, so a -2 from it looks the same as finding no plug-in.
        return Result(record.assist2(w + 1));
    }
    return Result(-2);
}

}  // namespace

std::int32_t ImageCacheLimitFor(std::int32_t megabytes, std::uint8_t setting) {
    // Values from -1 up stand as given; lower ones defer to the player's setting, where 0 gives
    // -1, 1 gives 0 and 3 gives (3 - 1) * 4 = 8.
    if (megabytes >= -1) return megabytes;
    if (setting == 0) return -1;
    return setting == 1 ? 0 : (setting - 1) * 4;
}

DEVICE_COMMAND(CmdSetPresentationMode, 0)
DEVICE_COMMAND(CmdGetPresentationMode, 0)
DEVICE_COMMAND(CmdSetScreenClearColour, 0)
DEVICE_COMMAND(CmdSetClearEachFrame, 0)
DEVICE_COMMAND(CmdDestroyAllGraphicsObjects, 0)
DEVICE_COMMAND(CmdSetObjectOwnerKey, 0)
DEVICE_COMMAND(CmdReleaseDrawablesByOwner, 0)
DEVICE_COMMAND(CmdSetImageCacheLimit, 0)
DEVICE_COMMAND(CmdPreloadImage, 2)
DEVICE_COMMAND(CmdLoadImagePlugin, 5)
DEVICE_COMMAND(CmdScanImagePluginFolder, -1)
DEVICE_COMMAND(CmdUnloadImagePlugin, 0)
DEVICE_COMMAND(CmdCallImagePluginAssist, -2)
DEVICE_COMMAND(CmdIsFullScreen, 0)
DEVICE_COMMAND(CmdGetLetterboxRect, 0)
