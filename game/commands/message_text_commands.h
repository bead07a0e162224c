// The message-text commands (opcodes 466-504): the SOB message text (SobMessageText::Current())
// takes compiled text and choice blocks, draws them into images, keeps its history ring and its
// choices, and hands the choice marks to the current choice list (choice_list_marks.h).
//
// Script words:
// - Compiled blocks (468, 497) are handed on with the bytes left to their script-memory region's
//   end, which the parser never passes; a block in no region is no block (4, nothing changed).
// - Surfaces (470, 472, 504) count when the device lists them as a software image (kind 4) or as
//   a DirectDraw or GDI screen (kinds 7 and 9, through their back buffer's image); fonts when the
//   device lists them as anti-aliased fonts; 470's dirty target when it lists it as a sprite (or
//   0 for none): any other nonzero word refuses the targets with 1, nothing changed.
// - Texts (472, 495, 501) are read inside their memory; outs (477) and buffers (471, 478, 482)
//   are written only inside writable script memory, through the bounded writer.
//
// Kept objects: the target image's surface and the font that 470 hands the message text are
// pinned in the screen device while it keeps them (release by handle then answers 3) and
// unpinned when 470 sets others or the engine ends (ReleaseMessageTargets). A target another
// owner keeps and frees (540's strip, 259's work image, a lent canvas background 424 names) is
// one the device lends and cannot pin. A kept object that goes all the same (its owner frees a
// lent one; the device deletes every object at its end) is forgotten first
// (MessageTargetsOnObjectDeleting: the message text then has no targets); a dirty-target sprite
// that goes is forgotten alone (the characters still draw into the target).
//
// Readings of this program:
// - 471 copies the body with its markup (MessageText::CopyText) into min(length, the buffer's
//   writable room) bytes and answers the bytes copied without the zero; -1 without a message.
// - 478 answers 1 when the name was written (cut at a whole character to the buffer's room),
//   0 without a name or without writable memory there.
// - 482 writes the stripped first page cut to the buffer's room and answers the size of the
//   whole stripped page with its zero (0 without a message, nothing written).
// - 472 draws its text word as a text with markup (SobMessageText::DrawBuffer); 504 draws the
//   text of history entry n (SobMessageText::DrawMessage).
// - 477 writes the entries and the bytes of the last history snapshot; 479 answers the result
//   of the last history save or load (MessageText::Status).
// - 495 with a word that reads as no text clears the stored name.
//
// Without a message text (no engine) the setters do nothing and answer as they do, the queries
// answer 0, and the commands that answer an operation's result answer its failure (-1; 1 for
// 470, 496 and 499).
#pragma once

#include <cstdint>

#include "framework/interfaces/cross_module.h"
#include "graphics/device/object_deletion_listener.h"

std::uint32_t XM_CDECL CmdSetHistorySize(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetHistoryRecording(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetTextBlock(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetDefaultReadState(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMessageTargets(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdCopyCurrentMessageText(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdDrawMessageBuffer(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStepMessage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRestartMessage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRestartMessageAt(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRedrawMessage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMessageSavedValues(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetSpeakerName(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetMessageStatus(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdHasPreviousHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdHasNextHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdStripMessageControls(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetHistoryCount(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetHistoryIndex(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdShowPreviousHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdShowNextHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdShowOldestHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdShowNewestHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdShowHistoryAt(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdMoveHistory(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdMarkMessagePosition(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRestoreMessagePosition(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdReleaseMessageBuffers(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetReadState(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetTlogFileName(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdLoadTlogFile(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetChoiceBlock(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetChoicesAccepted(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetChoiceCapacity(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdResetChoiceBlock(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdAddChoice(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdClearChoices(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetChoiceCount(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdDrawMessage(std::uint32_t* arguments);

// The message text lets go of the objects 470 gave it and their pins (the engine's end).
void ReleaseMessageTargets();
// The screen device's deletion notice for the objects 470 handed over (see above).
void MessageTargetsOnObjectDeleting(ListedObjectFamily family, const void* object);
