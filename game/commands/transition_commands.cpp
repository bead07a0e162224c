/*
 * Runs transitions for scripts in two ways: one step drawn at once between two surfaces, or a
 * transition object handed to a screen's back buffer, which then runs it. Surface words are
 * resolved on each call, and a screen's partner is kept by its back buffer rather than here. A
 * started transition can be asked about, ended early, or have its work image lent to the script.
 * Each body does its own checks and is exported through a guarded wrapper that carries the
 * command's failure value.
 */
#include "game/commands/transition_commands.h"

#include "effects/transitions/transition_routines.h"
#include "framework/plugins/transition_registry.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/script_effect_words.h"
#include "game/commands/screen_command_services.h"
#include "game/commands/surface_resolution.h"
#include "game/script/script_memory.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/surfaces/gdi_screen.h"
#include "scenario/tgs/tgs_frame.h"

using command_args::Bool;
using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using command_args::Result;

namespace {

// More than any transition reads after the words the command takes itself.
constexpr std::size_t kTransitionParameterWords = 16;

// The second argument should agree with what the body itself answers for an unusable screen or
// surface, as the uses at the end do: -1 where the body gives Result(-1), 0 where it gives 0.
#define TRANSITION_COMMAND(name, failure)                       \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

// Looks in the screen device's table, unlike the helper of the same name behind ImageOfSurface,
// which uses the graphics service. Both are local to their source files, so the names do not
// clash.
Surface* FindSurface(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    return device ? device->FindSurface(word) : nullptr;
}

// Kind 4 itself, a screen its back buffer's image; null for the other kinds.
Surface* PictureOf(std::uint32_t word) {
    Image* const image = ImageOfSurface(word);
    return image ? static_cast<Surface*>(image) : nullptr;
}

// The target's kind picks one of two paths: two kinds are drawn through the screen device, while
// the others must resolve to a picture in memory for both source and target.
std::uint32_t CmdDrawTransitionBody(std::uint32_t* w) {
    Surface* const target = FindSurface(w[2]);
    if (!target) return Result(-1);
    if (w[0] >= static_cast<std::uint32_t>(kTransitionRoutineCount)) return Result(-1);
    const std::int32_t routine = Int(w[0]);
    const SurfaceKind kind = lookup_report::KindTaken(w[2], target->Kind());
    // On this path the source word w[1] and the word w[6] are not used: the routine gets a null
    // source and 0 in their places, and the device as its last argument.
    if (kind == kSurfaceDirectDrawImage || kind == kSurfaceTextBitmapImage) {
        return Result(RunTransitionEffect(routine, nullptr, target, Int(w[3]), Int(w[4]), Int(w[5]), 0,
                                          CommandScreenDevice()));
    }
    Surface* const targetPicture = PictureOf(w[2]);
    if (!targetPicture) return Result(-1);
    Surface* const sourcePicture = PictureOf(w[1]);
    if (!sourcePicture) return Result(-1);
    return Result(RunTransitionEffect(routine, sourcePicture, targetPicture, Int(w[3]), Int(w[4]), Int(w[5]),
                                      Int(w[6]), nullptr));
}

std::uint32_t CmdSetTransitionPartnerBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    ScreenBuffer* const partner = BackBufferOfScreen(w[1]);
    if (!screen || !partner) return Result(-1);
    const std::int32_t code = screen->SetAlternate(partner);
    // The TGS frame hears of the new partner only after the back buffer has accepted it, so a
    // refused pairing leaves the frame as it was.
    if (code == 0) TgsFrame::ScreenPartnerChanged(screen);
    return Result(code);
}

std::uint32_t CmdGetTransitionPartnerBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    ScreenBuffer* const partner = screen ? screen->GetAlternate() : nullptr;
    // The screen word was taken whichever partner it has: only a memory screen is answered.
    // not a refusal: the partner's kind picks the answer for a screen taken whatever it is.
    if (!partner || lookup_report::KindTaken(w[0], partner->Kind()) != kSurfaceMemoryScreen) return 0;
    // The kind test above is what permits the downcast. The word is made from the Surface pointer
    // because it is looked up as a surface next, and another base of the same object may have a
    // different address.
    const std::uint32_t word = HandleWord(static_cast<Surface*>(static_cast<MemoryScreen*>(partner)));
    return FindSurface(word) ? word : 0;
}

std::uint32_t CmdSwapWithPartnerBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    if (!screen) return 0;
    ScreenBuffer* const partner = screen->GetAlternate();
    // A 1 exchanges only the backgrounds and a 2 both, canvases first; 0 and anything from 3 up
    // swap only the canvases.
    switch (Byte(w[1])) {
    case 1:
        screen->ExchangeBackgrounds(partner);
        break;
    case 2:
        screen->SwapCanvases(partner);
        screen->ExchangeBackgrounds(partner);
        break;
    default:
        screen->SwapCanvases(partner);
        break;
    }
    return 1;
}

// Answers -1 without a screen, -2 when no usable transition could be made, and otherwise the back
// buffer's own code, where 0 means started.
std::uint32_t CmdStartScreenTransitionBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    if (!screen) return Result(-1);
    TransitionRegistry* const registry = CommandTransitions();
    const char* const name = file_script_words::Text(w[1]);
    // The words from w4 on that lie in the block's memory; the rest read as 0. The built-in
    // transitions read their image and text words through the checking resolver.
    std::int32_t parameters[kTransitionParameterWords] = {};
    const std::size_t given = script_memory::ArgumentWords(w, 4, kTransitionParameterWords);
    // With given at 3, w[4] to w[6] land in parameters[0] to [2] and the other 13 entries keep
    // their 0.
    for (std::size_t i = 0; i < given; ++i) parameters[i] = Int(w[4 + i]);
    TransCallback* transition = nullptr;
    bool refused = false;
    if (registry && name) {
        // The checker must live while the transition reads its parameters, and it is gone at the
        // closing brace, so its verdict is copied into refused before that.
        ScopedScriptEffectWords checked(nullptr);
        transition = registry->CreateByNameAndSetupV(screen, name, parameters);
        refused = checked.RefusedText();
    }
    // A word it read as a text that is no text was taken for its left-out value: the transition
    // is not the one asked for, and goes before it begins.
    if (transition && refused) {
        ReleaseObject(transition);
        transition = nullptr;
    }
    if (!transition) return Result(-2);
    const std::uint8_t type = Byte(w[2]);
    // A type of 2 is kept as it is, while 3 or 255 becomes kTransitionPictures; the test comes
    // before the cast so that no unknown value becomes a mode.
    const TransitionMode mode = type <= kTransitionBackgrounds ? static_cast<TransitionMode>(type) : kTransitionPictures;
    const std::int32_t code = screen->BeginTransition(transition, mode, Bool(w[3]), !ContinuousRedrawOff());
    // On code 0 the reference belongs to the back buffer, and releasing it here as well would take
    // it away from a running transition.
    if (code != 0) ReleaseObject(transition);
    return Result(code);
}

std::uint32_t CmdEndScreenTransitionBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    if (!screen) return 0;
    // SwapsAtEnd is evaluated before EndTransition is entered, so the transition still in place
    // decides about the swap. The command answers 1 for any valid screen, without asking whether a
    // transition was running.
    screen->EndTransition(screen->SwapsAtEnd());
    return 1;
}

std::uint32_t CmdIsScreenTransitionRunningBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    return screen && screen->InTransition() ? 1 : 0;
}

std::uint32_t CmdGetTransitionWorkImageBody(std::uint32_t* w) {
    ScreenBuffer* const screen = BackBufferOfScreen(w[0]);
    Image* const work = screen ? screen->GetTransitionImage() : nullptr;
    ScreenDevice* const device = CommandScreenDevice();
    return work && device ? device->LendImage(work) : 0;
}

}  // namespace

TRANSITION_COMMAND(CmdDrawTransition, -1)
TRANSITION_COMMAND(CmdSetTransitionPartner, -1)
TRANSITION_COMMAND(CmdGetTransitionPartner, 0)
TRANSITION_COMMAND(CmdSwapWithPartner, 0)
TRANSITION_COMMAND(CmdStartScreenTransition, -1)
TRANSITION_COMMAND(CmdEndScreenTransition, 0)
TRANSITION_COMMAND(CmdIsScreenTransitionRunning, 0)
TRANSITION_COMMAND(CmdGetTransitionWorkImage, 0)
