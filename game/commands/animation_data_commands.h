// The animation-data and image-set commands (opcodes 510-540): scripts load QAG and QAD animation
// data and cell images into the script object lists (script_object_lists.h), load QGM image sets
// as sprites or as UI parts, and start the layer tasks that play them on the second task
// scheduler: cel animations (kind 13000, 514), random strip animations (13001, 538) and lip sync
// (13002, 539). The QAD animations (kind 15000) are the "bg_anime" effects of the effect commands.
//
// Script words: QAG, QAD and cell-image words are looked up in their lists by every command, so a
// word kept after a release (or forged) is the command's null case and never touched. Task words
// count while the second scheduler holds the task unfinished, and a task is taken for a cel
// animation only when it is a live one (LiveCelAnimationTasks). Screens and images go through the
// surface resolution, sprites through the screen device's sprite table, sound buffers through the
// sound family's table.
//
// Kept references:
// - Before an animation object is released, reloaded or reset, the tasks that draw from it are
//   cancelled (the Cancel*AnimationsOf routines), so no task keeps freed data.
// - 514, 538 and 539 enter their tasks in the command task table with the screen, QAG, cell image
//   and sound buffer they use: deleting the screen (the screen device's notice) or the buffer
//   (602, 607) cancels them first.
// - The screen device's deletion notice reaches the cell images (CellImagesOnObjectDeleting): a
//   deleted sprite leaves the targets of every cell image, and a cell image whose target image is
//   deleted has its tasks cancelled and forgets the target (its tasks refuse to start until it is
//   set up again).
// - A SOB message window that keeps a cell image as its wait animation (775) forgets it before
//   535, 536 or the lists' clearing delete it (UiPartsForgetCellImage).
//
// Memory: the handle variables of 511, 518 and 535 are words of writable script memory (another
// word reads as a null address: 1). The outs of 525 and 530 and the arrays of 526 and 531 lie in
// writable script memory (0: not wanted; another word raises the script fault before anything is
// written).
//
// Choices of this program where the commands leave room:
// - 515 answers the entry the cel animation shows (an index into the QAG's items); 516's end
//   request makes the task go on with the next range at the end of the current one, played w2
//   times.
// - 526 and 531 fill each array at the items' own indexes: item first + i goes to element
//   first + i, so the arrays run parallel to the set (their words must hold first + count
//   elements). Every element is a 32-bit word: handles as they are, the two 16-bit values
//   sign-extended, the byte zero-extended. A count of 0, or one past the items, takes every item
//   from the first on.
// - 540 answers the word of the strip a cell image shows: a borrowed one as the script named it,
//   the cell image's own lent to the screen device's tables (LendImage), so every command of the
//   surface family takes it until the cell image is deleted, and none can release it.
// - 532 and 537 refuse a sprite word that names no live sprite (532: 0, nothing made; 537: 1).
// - 512, 519 and 536 cancel the tasks drawing from the members of their list, not every task of
//   the kind: the message windows' wait cursors are strip tasks of kind 13001 on cell images of
//   their own and keep running.
#pragma once

#include <cstdint>

#include "framework/interfaces/cross_module.h"
#include "graphics/device/object_deletion_listener.h"

class CellImage;
class QadAnimation;
class QagAnimation;
class QgmPartGroup;
class QgmSpriteGroup;
class UiPanelServices;
class UiPartGroup;

// Where 527 makes its parts: what a test put here; while both are null, the application's panel
// and part group.
struct QgmPartPlace {
    UiPanelServices* panel = nullptr;
    UiPartGroup* group = nullptr;  // held: outlives
};
QgmPartPlace& QgmPartServices();

// The process's image-set groups of 522-531.
QgmSpriteGroup& ScriptQgmSprites();
QgmPartGroup& ScriptQgmParts();

// Each cancels, through the second scheduler, the unfinished tasks that draw from the object:
// kind 13000 with that QAG, kind 15000 ("bg_anime") that the effect commands' word resolver
// recorded with that QAD, kinds 13001 and 13002 with that cell image. The number cancelled.
std::int32_t CancelCelAnimationsOf(const QagAnimation* animation);
std::int32_t CancelQadAnimationsOf(const QadAnimation* animation);
std::int32_t CancelCellAnimationsOf(const CellImage* cells);
// The three for every member of the three lists: before the lists are cleared.
void CancelAnimationsOfScriptObjects();

// The screen device's deletion notice, as it concerns the cell images of the list.
void CellImagesOnObjectDeleting(ListedObjectFamily family, const void* object);

std::uint32_t XM_CDECL CmdLoadQag(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseQag(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseAllQag(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReloadQag(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStartCelAnimation(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetCelAnimationValue(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStopCelAnimation(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdLoadQad(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseQad(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseAllQad(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReloadQad(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetQadValue(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdLoadQgmSprites(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseQgmSprites(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdQgmSpriteCount(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetQgmSprite(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetQgmSprites(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdLoadQgmParts(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseQgmParts(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdQgmPartCount(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetQgmPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetQgmParts(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdCreateCellImage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdAddCellTarget(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRemoveCellTarget(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseCellImage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseAllCellImages(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdResetCellImage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStartRandomStripAnimation(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStartLipSync(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdCellImageImage(std::uint32_t* arguments);
