/*
 * Binds each script opcode to a C++ handler: an entry's index in kCommandTable is its opcode, and
 * the entry carries the command's name, its function and, for some, texts describing the arguments
 * and the answer. FindCommandByName goes the other way, from a name without its prefix to an
 * opcode. CmdNoOperation fills positions that must exist but do nothing. Inserting, removing or
 * moving an entry shifts the opcodes after it, so compiled modules would call the wrong commands;
 * a retired command needs a placeholder in its position instead.
 */
#include "game/script/command_table.h"

#include <cstring>

#include "game/commands/animation_data_commands.h"
#include "game/commands/app_option_commands.h"
#include "game/commands/cursor_sprite_command.h"
#include "game/commands/desktop_commands.h"
#include "game/commands/device_commands.h"
#include "game/commands/drawable_commands.h"
#include "game/commands/effect_task_commands.h"
#include "game/commands/file_commands.h"
#include "game/commands/font_commands.h"
#include "game/commands/image_draw_commands.h"
#include "game/commands/input_commands.h"
#include "game/commands/memory_commands.h"
#include "game/commands/message_box_commands.h"
#include "game/commands/message_choice_commands.h"
#include "game/commands/message_text_commands.h"
#include "game/commands/motion_commands.h"
#include "game/commands/movie_commands.h"
#include "game/commands/number_commands.h"
#include "game/commands/save_commands.h"
#include "game/commands/sound_commands.h"
#include "game/commands/sprite_commands.h"
#include "game/commands/string_commands.h"
#include "game/commands/surface_commands.h"
#include "game/commands/text_input_commands.h"
#include "game/commands/tgs_commands.h"
#include "game/commands/transition_commands.h"
#include "game/commands/ui_part_commands.h"
#include "game/commands/ui_part_operation_commands.h"
#include "game/commands/variable_commands.h"
#include "game/commands/window_commands.h"
#include "game/script/script_engine_base.h"

// Returns the opcode for a command name given without "Cmd": "CallModule" gives 0 and "CopyString"
// gives 59, while "CmdCopyString" gives -1 because the prefix is stripped from the table's side
// only. The match is exact and case-sensitive, and `name` must not be null, since strcmp reads it.
// The table's name string decides, not the C++ function's: "TgsSetStartParam" gives 794, although
// the handler there is CmdTgsSetStartParameter, and that longer name isn't found.
int FindCommandByName(const char* name) {
    // Scans upwards and stops at the first match, so a repeated name gives its lowest opcode:
    // "NoOperation" gives 37, not 55, 56, 795, 800 or 801, and "IsSoundBufferPlaying" gives 439,
    // not 622. The repeats share a handler, so the lower number runs the same code. The prefix
    // test comes first, so `name + 3` is formed only for a name that has those three characters.
    // The loop trusts kCommandCount: with fewer initialisers than that the table still compiles,
    // but its last entries have no name for strncmp to read. Extra initialisers fail to compile.
    for (std::size_t op = 0; op < kCommandCount; ++op)
        if (std::strncmp(kCommandTable[op].name, "Cmd", 3) == 0 && std::strcmp(kCommandTable[op].name + 3, name) == 0)
            return static_cast<int>(op);
    // Not found. Callers must test for a negative value rather than for zero, because 0 is the
    // opcode of CallModule; the -1 must also be caught before the result is used as an index or
    // converted to an unsigned opcode.
    return -1;
}

// The handler of opcodes 37, 55, 56, 795, 800 and 801. It has the same signature and cdecl
// convention as the working commands, so a module using one of these numbers makes an ordinary
// call and goes on. The argument block is neither read nor written, so its contents don't matter
// and an out-buffer whose address is passed keeps its old bytes. The six entries hold one function
// address, which RegisterCommandHandler keeps in a single slot however often it is given.
std::uint32_t XM_CDECL CmdNoOperation(std::uint32_t* /*arguments*/) {
    // The command-call instruction stores this word like any other answer, so the script gets a
    // definite 0. Many commands here use 0 for success, so a script can't tell from the answer
    // that nothing was done.
    return 0;
}

// Compiled modules are linked against these opcode numbers: the order is binding. Entries with
// the same name share one handler.
const CommandTableEntry kCommandTable[kCommandCount] = {
    {"CmdCallModule", CmdCallModule, "text module",
     "0; the module named runs next, and this one goes on after it returns (a `stop` must follow)"},  // 0
    {"CmdJumpModule", CmdJumpModule, "text module",
     "0; the module named replaces this one (a `ret` must follow)"},  // 1
    {"CmdEndScript", CmdEndScript, "",
     "0; the script ends (the game ends with it)"},  // 2
    {"CmdSetWindowFeature", CmdSetWindowFeature},  // 3
    {"CmdSetAppOption", CmdSetAppOption, "number option, number value",
     "0; option 8 switches saving on or off, 9 loading, 7-11 the menu's items"},  // 4
    {"CmdGetAppOption", CmdGetAppOption, "number option",
     "the option's value"},  // 5
    {"CmdGetSystemInfo", CmdGetSystemInfo},  // 6
    {"CmdGetAppString", CmdGetAppString},  // 7
    {"CmdSetSettingValue", CmdSetSettingValue},  // 8
    {"CmdGetSettingValue", CmdGetSettingValue},  // 9
    {"CmdSetVoiceEntryValue", CmdSetVoiceEntryValue, "number voice, number field, number value",
     "0, or -1 for a voice or field that does not exist; field 0 the value, 1 the first flag byte, 2 the second "
     "(the voice's played mark)"},  // 10
    {"CmdGetVoiceEntryValue", CmdGetVoiceEntryValue, "number voice, number field",
     "the field's value (0 the value, 1 the first flag byte, 2 the played mark)"},  // 11
    {"CmdApplyTextSettings", CmdApplyTextSettings},  // 12
    {"CmdSwitchScreenMode", CmdSwitchScreenMode},  // 13
    {"CmdSetFrameYield", CmdSetFrameYield},  // 14
    {"CmdBeginForcedVSync", CmdBeginForcedVSync},  // 15
    {"CmdEndForcedVSync", CmdEndForcedVSync},  // 16
    {"CmdBeginPreciseWaitSuspension", CmdBeginPreciseWaitSuspension},  // 17
    {"CmdEndPreciseWaitSuspension", CmdEndPreciseWaitSuspension},  // 18
    {"CmdBusyEnter", CmdBusyEnter},  // 19
    {"CmdBusyLeave", CmdBusyLeave},  // 20
    {"CmdApplyFrameTiming", CmdApplyFrameTiming},  // 21
    {"CmdGetFrameRate", CmdGetFrameRate},  // 22
    {"CmdSetFrameSkip", CmdSetFrameSkip},  // 23
    {"CmdPostWindowRequest", CmdPostWindowRequest},  // 24
    {"CmdGetOpenDialogKind", CmdGetOpenDialogKind},  // 25
    {"CmdRestoreVariablesFromSaveState", CmdRestoreVariablesFromSaveState},  // 26
    {"CmdClearVariables", CmdClearVariables},  // 27
    {"CmdStoreVariablesInChoiceState", CmdStoreVariablesInChoiceState},  // 28
    {"CmdRestoreVariablesFromChoiceState", CmdRestoreVariablesFromChoiceState},  // 29
    {"CmdRestoreVariableFromChoiceState", CmdRestoreVariableFromChoiceState},  // 30
    {"CmdWriteVariableFile", CmdWriteVariableFile},  // 31
    {"CmdReadVariableFile", CmdReadVariableFile},  // 32
    {"CmdReadVariableFileVariables", CmdReadVariableFileVariables},  // 33
    {"CmdSetVariableGroupFile", CmdSetVariableGroupFile},  // 34
    {"CmdSaveVariableGroups", CmdSaveVariableGroups},  // 35
    {"CmdLoadVariableGroups", CmdLoadVariableGroups},  // 36
    {"CmdNoOperation", CmdNoOperation},  // 37
    {"CmdTakeScreenModeChanged", CmdTakeScreenModeChanged},  // 38
    {"CmdSetSaveParameters", CmdSetSaveParameters, "number boot, text title, address commentswitch",
     "1, or 0 when boot is 0; saves from now on carry the title"},  // 39
    {"CmdMarkVariable", CmdMarkVariable},  // 40
    {"CmdSetSaveThumbnailSource", CmdSetSaveThumbnailSource},  // 41
    {"CmdSetLoadFile", CmdSetLoadFile, "number bank, number slot",
     "0 when that save becomes the one to load, 1 when it cannot (no such file)"},  // 42
    {"CmdWriteSave", CmdWriteSave, "number bank, number slot",
     "0 when the save was written"},  // 43
    {"CmdReadSave", CmdReadSave, "number bank, number slot",
     "0 when the save was read (bank below 0: the save the player chose to load)"},  // 44
    {"CmdGetSaveCaption", CmdGetSaveCaption, "address out, number bank, number slot, number breaks",
     "0 when the slot's title and date went to `out`; 1 no out, -1 bad name, 2 cannot open, 3 not a save"},  // 45
    {"CmdReadSaveHeader", CmdReadSaveHeader},  // 46
    {"CmdWriteSaveComment", CmdWriteSaveComment, "number bank, number slot, text comment",
     "0 when the save's comment is written; -1 bad name, 1 cannot open, 2 not a save"},  // 47
    {"CmdCopySave", CmdCopySave},  // 48
    {"CmdDeleteSave", CmdDeleteSave, "number bank, number slot",
     "0 when the save is deleted; 1 bad name, 2 it could not be"},  // 49
    {"CmdTakeChoiceSnapshot", CmdTakeChoiceSnapshot},  // 50
    {"CmdRestoreChoiceSnapshot", CmdRestoreChoiceSnapshot},  // 51
    {"CmdHasChoiceSnapshot", CmdHasChoiceSnapshot},  // 52
    {"CmdDropChoiceSnapshot", CmdDropChoiceSnapshot},  // 53
    {"CmdStartSizeMotion", CmdStartSizeMotion},  // 54
    {"CmdNoOperation", CmdNoOperation},  // 55
    {"CmdNoOperation", CmdNoOperation},  // 56
    {"CmdGetGameMessageBox", CmdGetGameMessageBox},  // 57
    {"CmdGameMessageBoxControl", CmdGameMessageBoxControl, "number action, ...",
     "by action; 5: a notice of the text (argument 2) after the delay in ms (argument 3), answering 0 when it "
     "shows; 1 for an action that does not exist"},  // 58
    {"CmdCopyString", CmdCopyString, "address destination, text source",
     "the destination, holding a copy of the text"},  // 59
    {"CmdCopySubstring", CmdCopySubstring, "address destination, number offset, text source, number count",
     "0; the destination holds at most `count` bytes of the text from `offset` bytes in (none for a count of 0 "
     "or less)"},  // 60
    {"CmdCopyUntilDelimiter", CmdCopyUntilDelimiter},  // 61
    {"CmdAppendString", CmdAppendString, "address destination, text source",
     "the destination, with the text appended"},  // 62
    {"CmdStringLength", CmdStringLength, "text text",
     "its length in bytes"},  // 63
    {"CmdCompareStrings", CmdCompareStrings},  // 64
    {"CmdCompareStringsNoCase", CmdCompareStringsNoCase},  // 65
    {"CmdMatchPrefix", CmdMatchPrefix},  // 66
    {"CmdFormatString", CmdFormatString},  // 67
    {"CmdParseInteger", CmdParseInteger},  // 68
    {"CmdParseFloat", CmdParseFloat},  // 69
    {"CmdUpperCase", CmdUpperCase},  // 70
    {"CmdLowerCase", CmdLowerCase},  // 71
    {"CmdCopyToClipboard", CmdCopyToClipboard},  // 72
    {"CmdAskText", CmdAskText},  // 73
    {"CmdSetUpTextInput", CmdSetUpTextInput},  // 74
    {"CmdAllocateBlock", CmdAllocateBlock},  // 75
    {"CmdAllocateZeroedBlock", CmdAllocateZeroedBlock},  // 76
    {"CmdFreeBlock", CmdFreeBlock},  // 77
    {"CmdFillWords", CmdFillWords, "address to, any value, number count",
     "1 when `count` words from `to` hold the value; 0, filling nothing, when they are not all the script's "
     "to write (a negative count among them)"},  // 78
    {"CmdFillBytes", CmdFillBytes},  // 79
    {"CmdCopyBytes", CmdCopyBytes, "address to, address from, number count",
     "1 when `count` bytes were copied (the two may overlap); 0, copying nothing, when either range is not the "
     "script's"},  // 80
    {"CmdSine", CmdSine},  // 81
    {"CmdCosine", CmdCosine},  // 82
    {"CmdPointOnCircle", CmdPointOnCircle},  // 83
    {"CmdRandom", CmdRandom, "number n",
     "a random number from 0 to n - 1 (0 for n = 0)"},  // 84
    {"CmdSeedRandom", CmdSeedRandom},  // 85
    {"CmdRandomMt", CmdRandomMt},  // 86
    {"CmdSeedRandomMt", CmdSeedRandomMt},  // 87
    {"CmdAddFloat", CmdAddFloat},  // 88
    {"CmdSubtractFloat", CmdSubtractFloat},  // 89
    {"CmdMultiplyFloat", CmdMultiplyFloat},  // 90
    {"CmdDivideFloat", CmdDivideFloat},  // 91
    {"CmdIndexOfMaximum", CmdIndexOfMaximum},  // 92
    {"CmdIndexOfMinimum", CmdIndexOfMinimum},  // 93
    {"CmdSetBaseDirectory", CmdSetBaseDirectory},  // 94
    {"CmdGetBaseDirectory", CmdGetBaseDirectory},  // 95
    {"CmdAddSearchDir", CmdAddSearchDir, "text folder, number atend",
     "0 when the folder (or an archive's folder, such as \"SCRIPT\\\\\") is searched from now on"},  // 96
    {"CmdRemoveSearchDir", CmdRemoveSearchDir},  // 97
    {"CmdGetSearchDir", CmdGetSearchDir},  // 98
    {"CmdClearSearchDirs", CmdClearSearchDirs},  // 99
    {"CmdFindFile", CmdFindFile},  // 100
    {"CmdFindCdromWithFile", CmdFindCdromWithFile},  // 101
    {"CmdGetFileSize", CmdGetFileSize, "text file, address size",
     "1 when the file is there (its size goes to `size` unless it is 0), else 0"},  // 102
    {"CmdLoadAdlPlugin", CmdLoadAdlPlugin},  // 103
    {"CmdScanAdlFolder", CmdScanAdlFolder},  // 104
    {"CmdUnloadAdlPlugins", CmdUnloadAdlPlugins},  // 105
    {"CmdCallAdlAssist", CmdCallAdlAssist},  // 106
    {"CmdMountArchive", CmdMountArchive},  // 107
    {"CmdRemoveMount", CmdRemoveMount},  // 108
    {"CmdMountCount", CmdMountCount},  // 109
    {"CmdRemoveAllMounts", CmdRemoveAllMounts},  // 110
    {"CmdMountEntryCount", CmdMountEntryCount},  // 111
    {"CmdMountEntryName", CmdMountEntryName},  // 112
    {"CmdMountEntryInfo", CmdMountEntryInfo},  // 113
    {"CmdCallMountExtra", CmdCallMountExtra},  // 114
    {"CmdLocateFile", CmdLocateFile},  // 115
    {"CmdLoadSpiPlugin", CmdLoadSpiPlugin},  // 116
    {"CmdScanSpiFolder", CmdScanSpiFolder},  // 117
    {"CmdCutToParentDir", CmdCutToParentDir},  // 118
    {"CmdGetLastPathPart", CmdGetLastPathPart},  // 119
    {"CmdSplitFileName", CmdSplitFileName},  // 120
    {"CmdGetExtension", CmdGetExtension},  // 121
    {"CmdStripExtension", CmdStripExtension},  // 122
    {"CmdSetCurrentDirectory", CmdSetCurrentDirectory},  // 123
    {"CmdCreateFileObject", CmdCreateFileObject, "",
     "the new file object, or 0"},  // 124
    {"CmdDeleteFileObject", CmdDeleteFileObject},  // 125
    {"CmdDeleteAllFileObjects", CmdDeleteAllFileObjects},  // 126
    {"CmdLoadFile", CmdLoadFile},  // 127
    {"CmdLoadFileFromMount", CmdLoadFileFromMount},  // 128
    {"CmdOpenFileStream", CmdOpenFileStream},  // 129
    {"CmdCreateFile", CmdCreateFile, "number file, text name, number replace",
     "0 when the file object writes the file named (in the game folder) from now on"},  // 130
    {"CmdOpenFileReadWrite", CmdOpenFileReadWrite},  // 131
    {"CmdCloseFile", CmdCloseFile, "number file",
     "0; the file object's file is closed"},  // 132
    {"CmdFileData", CmdFileData},  // 133
    {"CmdFileSize", CmdFileSize},  // 134
    {"CmdFileName", CmdFileName},  // 135
    {"CmdFileTell", CmdFileTell},  // 136
    {"CmdFileSeekSet", CmdFileSeekSet},  // 137
    {"CmdFileSeekCur", CmdFileSeekCur},  // 138
    {"CmdFileRead", CmdFileRead},  // 139
    {"CmdFileReadLine", CmdFileReadLine},  // 140
    {"CmdFileWrite", CmdFileWrite},  // 141
    {"CmdFilePrintf", CmdFilePrintf, "number file, text format, ...",
     "the bytes written: the format with each %d, %s... filled from the words that follow, as C's printf"},  // 142
    {"CmdPreloadAllocate", CmdPreloadAllocate},  // 143
    {"CmdPreloadQueue", CmdPreloadQueue},  // 144
    {"CmdPreloadWaitIdle", CmdPreloadWaitIdle},  // 145
    {"CmdPreloadCountLoaded", CmdPreloadCountLoaded},  // 146
    {"CmdPreloadSlotData", CmdPreloadSlotData},  // 147
    {"CmdPreloadSlotSize", CmdPreloadSlotSize},  // 148
    {"CmdListFolder", CmdListFolder},  // 149
    {"CmdListedName", CmdListedName},  // 150
    {"CmdListedSize", CmdListedSize},  // 151
    {"CmdListedAttributes", CmdListedAttributes},  // 152
    {"CmdListedTime", CmdListedTime},  // 153
    {"CmdClearFolderList", CmdClearFolderList},  // 154
    {"CmdAcceptDroppedFiles", CmdAcceptDroppedFiles},  // 155
    {"CmdGetDroppedFile", CmdGetDroppedFile},  // 156
    {"CmdClearDroppedFiles", CmdClearDroppedFiles},  // 157
    {"CmdOpenFileDialog", CmdOpenFileDialog},  // 158
    {"CmdSaveFileDialog", CmdSaveFileDialog},  // 159
    {"CmdBrowseFolderDialog", CmdBrowseFolderDialog},  // 160
    {"CmdRunProgram", CmdRunProgram},  // 161
    {"CmdCreateDirectory", CmdCreateDirectory},  // 162
    {"CmdMoveFile", CmdMoveFile},  // 163
    {"CmdCopyFileIfNewer", CmdCopyFileIfNewer},  // 164
    {"CmdGetFileTime", CmdGetFileTime},  // 165
    {"CmdReleaseAllFonts", CmdReleaseAllFonts},  // 166
    {"CmdCreateGdiFont", CmdCreateGdiFont},  // 167
    {"CmdCreateAntialiasFont", CmdCreateAntialiasFont},  // 168
    {"CmdReleaseFont", CmdReleaseFont},  // 169
    {"CmdSetDefaultFont", CmdSetDefaultFont},  // 170
    {"CmdSetFontFace", CmdSetFontFace},  // 171
    {"CmdSetFontSize", CmdSetFontSize},  // 172
    {"CmdSetFontBold", CmdSetFontBold},  // 173
    {"CmdSetFontEscapement", CmdSetFontEscapement},  // 174
    {"CmdSetFontQuality", CmdSetFontQuality},  // 175
    {"CmdSetFontColour", CmdSetFontColour},  // 176
    {"CmdSetFontDecoration", CmdSetFontDecoration},  // 177
    {"CmdSetFontDecorationColour", CmdSetFontDecorationColour},  // 178
    {"CmdSetFontColourMode", CmdSetFontColourMode},  // 179
    {"CmdSetFontLineSpacing", CmdSetFontLineSpacing},  // 180
    {"CmdSetGdiFontOption", CmdSetGdiFontOption},  // 181
    {"CmdSetGdiFontOption2", CmdSetGdiFontOption2},  // 182
    {"CmdSetGlyphCacheCapacity", CmdSetGlyphCacheCapacity},  // 183
    {"CmdLoadImageGlyphs", CmdLoadImageGlyphs},  // 184
    {"CmdSetFontShadow", CmdSetFontShadow},  // 185
    {"CmdSetFontOutline", CmdSetFontOutline},  // 186
    {"CmdGetTextExtent", CmdGetTextExtent},  // 187
    {"CmdGetRotatedTextExtent", CmdGetRotatedTextExtent},  // 188
    {"CmdDrawTextFormat", CmdDrawTextFormat},  // 189
    {"CmdDrawTextGdi", CmdDrawTextGdi},  // 190
    {"CmdDrawText", CmdDrawText},  // 191
    {"CmdDrawTextAntialias", CmdDrawTextAntialias},  // 192
    {"CmdEnumerateFonts", CmdEnumerateFonts},  // 193
    {"CmdGetFontName", CmdGetFontName},  // 194
    {"CmdGetFontNamePointer", CmdGetFontNamePointer},  // 195
    {"CmdSetPresentationMode", CmdSetPresentationMode},  // 196
    {"CmdGetPresentationMode", CmdGetPresentationMode},  // 197
    {"CmdSetScreenClearColour", CmdSetScreenClearColour},  // 198
    {"CmdSetClearEachFrame", CmdSetClearEachFrame},  // 199
    {"CmdDestroyAllGraphicsObjects", CmdDestroyAllGraphicsObjects},  // 200
    {"CmdSetObjectOwnerKey", CmdSetObjectOwnerKey},  // 201
    {"CmdReleaseDrawablesByOwner", CmdReleaseDrawablesByOwner},  // 202
    {"CmdSetImageCacheLimit", CmdSetImageCacheLimit},  // 203
    {"CmdPreloadImage", CmdPreloadImage},  // 204
    {"CmdLoadImagePlugin", CmdLoadImagePlugin},  // 205
    {"CmdScanImagePluginFolder", CmdScanImagePluginFolder},  // 206
    {"CmdUnloadImagePlugin", CmdUnloadImagePlugin},  // 207
    {"CmdCallImagePluginAssist", CmdCallImagePluginAssist},  // 208
    {"CmdIsFullScreen", CmdIsFullScreen},  // 209
    {"CmdGetLetterboxRect", CmdGetLetterboxRect},  // 210
    {"CmdIsEffectTaskScheduled", CmdIsEffectTaskScheduled},  // 211
    {"CmdCancelEffectTask", CmdCancelEffectTask},  // 212
    {"CmdCancelEffectTaskKind", CmdCancelEffectTaskKind},  // 213
    {"CmdPauseEffectTask", CmdPauseEffectTask},  // 214
    {"CmdPauseEffectTaskKind", CmdPauseEffectTaskKind},  // 215
    {"CmdResumeEffectTask", CmdResumeEffectTask},  // 216
    {"CmdResumeEffectTaskKind", CmdResumeEffectTaskKind},  // 217
    {"CmdCreateEffect", CmdCreateEffect},  // 218
    {"CmdChangeEffectParams", CmdChangeEffectParams},  // 219
    {"CmdControlEffect", CmdControlEffect},  // 220
    {"CmdCallEffectAssist", CmdCallEffectAssist},  // 221
    {"CmdCreateDirectDrawImage", CmdCreateDirectDrawImage},  // 222
    {"CmdLoadDirectDrawImage", CmdLoadDirectDrawImage},  // 223
    {"CmdLoadDirectDrawImageFromMemory", CmdLoadDirectDrawImageFromMemory},  // 224
    {"CmdCreateTextBitmap", CmdCreateTextBitmap},  // 225
    {"CmdCreateDirectDrawScreen", CmdCreateDirectDrawScreen},  // 226
    {"CmdLoadTextureImage", CmdLoadTextureImage},  // 227
    {"CmdLoadTextureImageFromMemory", CmdLoadTextureImageFromMemory},  // 228
    {"CmdCreateTextureText", CmdCreateTextureText},  // 229
    {"CmdCreateTextureScreen", CmdCreateTextureScreen},  // 230
    {"CmdCreateImage", CmdCreateImage},  // 231
    {"CmdLoadImage", CmdLoadImage},  // 232
    {"CmdLoadIndexedImage", CmdLoadIndexedImage},  // 233
    {"CmdLoadImageFromMemory", CmdLoadImageFromMemory},  // 234
    {"CmdLoadIndexedImageFromMemory", CmdLoadIndexedImageFromMemory},  // 235
    {"CmdCreateImageFromText", CmdCreateImageFromText},  // 236
    {"CmdCopyImage", CmdCopyImage},  // 237
    {"CmdCreateGdiScreen", CmdCreateGdiScreen},  // 238
    {"CmdCreateGdiScreenSimple", CmdCreateGdiScreenSimple},  // 239
    {"CmdSetImageDirtyTracking", CmdSetImageDirtyTracking},  // 240
    {"CmdGetGameScreen", CmdGetGameScreen},  // 241
    {"CmdSetGameScreen", CmdSetGameScreen},  // 242
    {"CmdReleaseSurface", CmdReleaseSurface},  // 243
    {"CmdGetSurfaceWidth", CmdGetSurfaceWidth},  // 244
    {"CmdGetSurfaceHeight", CmdGetSurfaceHeight},  // 245
    {"CmdSetColourKeyFromPixel", CmdSetColourKeyFromPixel},  // 246
    {"CmdSetColourKey", CmdSetColourKey},  // 247
    {"CmdClearColourKey", CmdClearColourKey},  // 248
    {"CmdGetSurfaceOriginX", CmdGetSurfaceOriginX},  // 249
    {"CmdGetSurfaceOriginY", CmdGetSurfaceOriginY},  // 250
    {"CmdFillSurface", CmdFillSurface},  // 251
    {"CmdDrawTransition", CmdDrawTransition},  // 252
    {"CmdSetTransitionPartner", CmdSetTransitionPartner},  // 253
    {"CmdGetTransitionPartner", CmdGetTransitionPartner},  // 254
    {"CmdSwapWithPartner", CmdSwapWithPartner},  // 255
    {"CmdStartScreenTransition", CmdStartScreenTransition},  // 256
    {"CmdEndScreenTransition", CmdEndScreenTransition},  // 257
    {"CmdIsScreenTransitionRunning", CmdIsScreenTransitionRunning},  // 258
    {"CmdGetTransitionWorkImage", CmdGetTransitionWorkImage},  // 259
    {"CmdCreateSurfaceSprite", CmdCreateSurfaceSprite},  // 260
    {"CmdCreateTexturedQuad", CmdCreateTexturedQuad},  // 261
    {"CmdCreatePolygon", CmdCreatePolygon},  // 262
    {"CmdCreateColourRect", CmdCreateColourRect},  // 263
    {"CmdCreateTriangle", CmdCreateTriangle},  // 264
    {"CmdCreateRenderStateBlock", CmdCreateRenderStateBlock},  // 265
    {"CmdCreateTextureStageBlock", CmdCreateTextureStageBlock},  // 266
    {"CmdCreateSurfaceSpriteEx", CmdCreateSurfaceSpriteEx},  // 267
    {"CmdCreateTexturedQuadEx", CmdCreateTexturedQuadEx},  // 268
    {"CmdCreateTransitionSprite", CmdCreateTransitionSprite},  // 269
    {"CmdReleaseDrawable", CmdReleaseDrawable},  // 270
    {"CmdInsertDrawableAfterEquals", CmdInsertDrawableAfterEquals},  // 271
    {"CmdInsertDrawableBeforeEquals", CmdInsertDrawableBeforeEquals},  // 272
    {"CmdRemoveDrawable", CmdRemoveDrawable},  // 273
    {"CmdRemoveDrawablesAtPriority", CmdRemoveDrawablesAtPriority},  // 274
    {"CmdRemoveDrawableGroup", CmdRemoveDrawableGroup},  // 275
    {"CmdSetDrawableEnabled", CmdSetDrawableEnabled},  // 276
    {"CmdIsDrawableEnabled", CmdIsDrawableEnabled},  // 277
    {"CmdSetDrawablesEnabled", CmdSetDrawablesEnabled},  // 278
    {"CmdMoveDrawableAfterEquals", CmdMoveDrawableAfterEquals},  // 279
    {"CmdMoveDrawableBeforeEquals", CmdMoveDrawableBeforeEquals},  // 280
    {"CmdSetDrawableSurface", CmdSetDrawableSurface},  // 281
    {"CmdSetDrawableSourceRect", CmdSetDrawableSourceRect},  // 282
    {"CmdSetDrawablePosition", CmdSetDrawablePosition},  // 283
    {"CmdSetDrawableAnchor", CmdSetDrawableAnchor},  // 284
    {"CmdSetDrawablePositionAndAnchor", CmdSetDrawablePositionAndAnchor},  // 285
    {"CmdMoveDrawable", CmdMoveDrawable},  // 286
    {"CmdDrawableHitTest", CmdDrawableHitTest},  // 287
    {"CmdDrawablesOverlap", CmdDrawablesOverlap},  // 288
    {"CmdApplyDrawableAnchor", CmdApplyDrawableAnchor},  // 289
    {"CmdSetDrawableBlendStates", CmdSetDrawableBlendStates},  // 290
    {"CmdSetDrawableBrightness", CmdSetDrawableBrightness},  // 291
    {"CmdSetDrawableColour", CmdSetDrawableColour},  // 292
    {"CmdSetDrawableVertexColour", CmdSetDrawableVertexColour},  // 293
    {"CmdSetDrawableCornerColours", CmdSetDrawableCornerColours},  // 294
    {"CmdSetTriangleColours", CmdSetTriangleColours},  // 295
    {"CmdSetDrawableAlpha", CmdSetDrawableAlpha},  // 296
    {"CmdSetDrawableVertexAlpha", CmdSetDrawableVertexAlpha},  // 297
    {"CmdSetDrawableCornerAlphas", CmdSetDrawableCornerAlphas},  // 298
    {"CmdSetTriangleAlphas", CmdSetTriangleAlphas},  // 299
    {"CmdSetQuadColourOps", CmdSetQuadColourOps},  // 300
    {"CmdSetQuadAlphaOps", CmdSetQuadAlphaOps},  // 301
    {"CmdSetQuadCorners", CmdSetQuadCorners},  // 302
    {"CmdSetColourRectSize", CmdSetColourRectSize},  // 303
    {"CmdSetColourRectRect", CmdSetColourRectRect},  // 304
    {"CmdSetPolygonPrimitive", CmdSetPolygonPrimitive},  // 305
    {"CmdSetDrawableVertex", CmdSetDrawableVertex},  // 306
    {"CmdSetPolygonVertices", CmdSetPolygonVertices},  // 307
    {"CmdSetTriangleVertices", CmdSetTriangleVertices},  // 308
    {"CmdSetTransitionProgress", CmdSetTransitionProgress},  // 309
    {"CmdSetTransitionRoutine", CmdSetTransitionRoutine},  // 310
    {"CmdSetTransitionSource", CmdSetTransitionSource},  // 311
    {"CmdSetTransitionParams", CmdSetTransitionParams},  // 312
    {"CmdAddTransitionParams", CmdAddTransitionParams},  // 313
    {"CmdGetDrawableBounds", CmdGetDrawableBounds},  // 314
    {"CmdStartDrawablePathText", CmdStartDrawablePathText},  // 315
    {"CmdStartDrawablePathPoints", CmdStartDrawablePathPoints},  // 316
    {"CmdConvertImageDepth", CmdConvertImageDepth},  // 317
    {"CmdSaveImage", CmdSaveImage},  // 318
    {"CmdImageHasAlpha", CmdImageHasAlpha},  // 319
    {"CmdDecodeImageFile", CmdDecodeImageFile},  // 320
    {"CmdDecodeImageMemory", CmdDecodeImageMemory},  // 321
    {"CmdFillImageRect", CmdFillImageRect},  // 322
    {"CmdFillImageValue", CmdFillImageValue},  // 323
    {"CmdFillImageColourKeepAlpha", CmdFillImageColourKeepAlpha},  // 324
    {"CmdSetImageAlpha", CmdSetImageAlpha},  // 325
    {"CmdSetAllAlpha", CmdSetAllAlpha},  // 326
    {"CmdSetPixel", CmdSetPixel},  // 327
    {"CmdGetPixel", CmdGetPixel},  // 328
    {"CmdFindPaletteIndex", CmdFindPaletteIndex},  // 329
    {"CmdCopyPalette", CmdCopyPalette},  // 330
    {"CmdSetPaletteEntry", CmdSetPaletteEntry},  // 331
    {"CmdSetPaletteRange", CmdSetPaletteRange},  // 332
    {"CmdBlit", CmdBlit},  // 333
    {"CmdStretchBlit", CmdStretchBlit},  // 334
    {"CmdBlitMirrored", CmdBlitMirrored},  // 335
    {"CmdStretchBlitMirrored", CmdStretchBlitMirrored},  // 336
    {"CmdAlphaBlend", CmdAlphaBlend},  // 337
    {"CmdStretchAlphaBlend", CmdStretchAlphaBlend},  // 338
    {"CmdAlphaBlendMirrored", CmdAlphaBlendMirrored},  // 339
    {"CmdStretchAlphaBlendMirrored", CmdStretchAlphaBlendMirrored},  // 340
    {"CmdCopyAlphaChannel", CmdCopyAlphaChannel},  // 341
    {"CmdStretchCopyAlphaChannel", CmdStretchCopyAlphaChannel},  // 342
    {"CmdCopyAlphaChannelMirrored", CmdCopyAlphaChannelMirrored},  // 343
    {"CmdCopyConvertDepth", CmdCopyConvertDepth},  // 344
    {"CmdCopyKeyed", CmdCopyKeyed},  // 345
    {"CmdStretchCopyColour", CmdStretchCopyColour},  // 346
    {"CmdCopyAlpha", CmdCopyAlpha},  // 347
    {"CmdStretchCopyAlpha", CmdStretchCopyAlpha},  // 348
    {"CmdBlitFromSurface", CmdBlitFromSurface},  // 349
    {"CmdStretchFromSurface", CmdStretchFromSurface},  // 350
    {"CmdApplyBrightness", CmdApplyBrightness},  // 351
    {"CmdFillAlpha", CmdFillAlpha},  // 352
    {"CmdFillAdd", CmdFillAdd},  // 353
    {"CmdFillSubtract", CmdFillSubtract},  // 354
    {"CmdFillColourWithAlpha", CmdFillColourWithAlpha},  // 355
    {"CmdBlitFromIndexed", CmdBlitFromIndexed},  // 356
    {"CmdBlendWeighted", CmdBlendWeighted},  // 357
    {"CmdStretchBlendWeighted", CmdStretchBlendWeighted},  // 358
    {"CmdBlendWeightedTable", CmdBlendWeightedTable},  // 359
    {"CmdStretchBlendWeightedTable", CmdStretchBlendWeightedTable},  // 360
    {"CmdBlendMode", CmdBlendMode},  // 361
    {"CmdStretchBlendMode", CmdStretchBlendMode},  // 362
    {"CmdBlitOpacityA", CmdBlitOpacityA},  // 363
    {"CmdBlitOpacityB", CmdBlitOpacityB},  // 364
    {"CmdBlendTable", CmdBlendTable},  // 365
    {"CmdStretchBlendTable", CmdStretchBlendTable},  // 366
    {"CmdBlendOpacity", CmdBlendOpacity},  // 367
    {"CmdStretchBlendOpacity", CmdStretchBlendOpacity},  // 368
    {"CmdRuleBlendPlane", CmdRuleBlendPlane},  // 369
    {"CmdRuleBlend", CmdRuleBlend},  // 370
    {"CmdBlitOpacityC", CmdBlitOpacityC},  // 371
    {"CmdBlitOpacityD", CmdBlitOpacityD},  // 372
    {"CmdDrawWithDirtyRects", CmdDrawWithDirtyRects},  // 373
    {"CmdBlitRectToQuad", CmdBlitRectToQuad},  // 374
    {"CmdBlitQuadToRect", CmdBlitQuadToRect},  // 375
    {"CmdBlitRotateZoom", CmdBlitRotateZoom},  // 376
    {"CmdBlendRotateZoom", CmdBlendRotateZoom},  // 377
    {"CmdGreyscale", CmdGreyscale},  // 378
    {"CmdColourBalance", CmdColourBalance},  // 379
    {"CmdInvert", CmdInvert},  // 380
    {"CmdBlur", CmdBlur},  // 381
    {"CmdMosaic", CmdMosaic},  // 382
    {"CmdTransformColours", CmdTransformColours},  // 383
    {"CmdAlphaLevel", CmdAlphaLevel},  // 384
    {"CmdAlphaBalance", CmdAlphaBalance},  // 385
    {"CmdCreateSurfaceEffect", CmdCreateSurfaceEffect},  // 386
    {"CmdFinishSurfaceEffect", CmdFinishSurfaceEffect},  // 387
    {"CmdCancelSurfaceEffect", CmdCancelSurfaceEffect},  // 388
    {"CmdIsSurfaceEffectRunning", CmdIsSurfaceEffectRunning},  // 389
    {"CmdBlendRect", CmdBlendRect},  // 390
    {"CmdStretchBlendRect", CmdStretchBlendRect},  // 391
    {"CmdAffineBlendRect", CmdAffineBlendRect},  // 392
    {"CmdAffineBlendRectMatrix", CmdAffineBlendRectMatrix},  // 393
    {"CmdBoxBlur", CmdBoxBlur},  // 394
    {"CmdFlipVertical", CmdFlipVertical},  // 395
    {"CmdFlipHorizontal", CmdFlipHorizontal},  // 396
    {"CmdConvertAdditiveAlpha", CmdConvertAdditiveAlpha},  // 397
    {"CmdBlendColourUnder", CmdBlendColourUnder},  // 398
    {"CmdKeyColourToAlpha", CmdKeyColourToAlpha},  // 399
    {"CmdCrossfade", CmdCrossfade},  // 400
    {"CmdRuleTransition", CmdRuleTransition},  // 401
    {"CmdCreateSprite", CmdCreateSprite},  // 402
    {"CmdCloneSprite", CmdCloneSprite},  // 403
    {"CmdCreateFillRectSprite", CmdCreateFillRectSprite},  // 404
    {"CmdReleaseAllSprites", CmdReleaseAllSprites},  // 405
    {"CmdSetSpriteOwnerKey", CmdSetSpriteOwnerKey},  // 406
    {"CmdReleaseSpritesByOwner", CmdReleaseSpritesByOwner},  // 407
    {"CmdReleaseSprite", CmdReleaseSprite},  // 408
    {"CmdAddSprite", CmdAddSprite},  // 409
    {"CmdAddFillSprite", CmdAddFillSprite},  // 410
    {"CmdRemoveSprite", CmdRemoveSprite},  // 411
    {"CmdRemoveSpritesByPriority", CmdRemoveSpritesByPriority},  // 412
    {"CmdRemoveMatchingSprites", CmdRemoveMatchingSprites},  // 413
    {"CmdSetSpritePriority", CmdSetSpritePriority},  // 414
    {"CmdSetSpritePriorityEx", CmdSetSpritePriorityEx},  // 415
    {"CmdClearSprites", CmdClearSprites},  // 416
    {"CmdSetSpritesVisible", CmdSetSpritesVisible},  // 417
    {"CmdSetCanvasBackground", CmdSetCanvasBackground},  // 418
    {"CmdSetCanvasBackgroundColour", CmdSetCanvasBackgroundColour},  // 419
    {"CmdSetCanvasOrigin", CmdSetCanvasOrigin},  // 420
    {"CmdSetCanvasSourceRect", CmdSetCanvasSourceRect},  // 421
    {"CmdSetCanvasPivot", CmdSetCanvasPivot},  // 422
    {"CmdSetCanvasZoom", CmdSetCanvasZoom},  // 423
    {"CmdGetCanvasBackgroundOptions", CmdGetCanvasBackgroundOptions},  // 424
    {"CmdInvalidateCanvas", CmdInvalidateCanvas},  // 425
    {"CmdInvalidateCanvasRect", CmdInvalidateCanvasRect},  // 426
    {"CmdSetScreenFullRedraw", CmdSetScreenFullRedraw},  // 427
    {"CmdRedrawCanvas", CmdRedrawCanvas},  // 428
    {"CmdRenderCanvas", CmdRenderCanvas},  // 429
    {"CmdSetCanvasOffsetSwitches", CmdSetCanvasOffsetSwitches},  // 430
    {"CmdSetCanvasBackgroundOff", CmdSetCanvasBackgroundOff},  // 431
    {"CmdSetCanvasDrawSwitch", CmdSetCanvasDrawSwitch},  // 432
    {"CmdSetSpriteVisible", CmdSetSpriteVisible},  // 433
    {"CmdGetSpriteState", CmdGetSpriteState},  // 434
    {"CmdInvalidateSprite", CmdInvalidateSprite},  // 435
    {"CmdSpriteIntersectsRect", CmdSpriteIntersectsRect},  // 436
    {"CmdSetSpriteBlendMode", CmdSetSpriteBlendMode},  // 437
    {"CmdSetSpriteAlpha", CmdSetSpriteAlpha},  // 438
    {"CmdIsSoundBufferPlaying", CmdIsSoundBufferPlaying},  // 439
    {"CmdSetSpriteOwner", CmdSetSpriteOwner},  // 440
    {"CmdMoveSpriteBy", CmdMoveSpriteBy},  // 441
    {"CmdSpriteHitTest", CmdSpriteHitTest},  // 442
    {"CmdSpritesOverlap", CmdSpritesOverlap},  // 443
    {"CmdGetSpriteBounds", CmdGetSpriteBounds},  // 444
    {"CmdRenderSprite", CmdRenderSprite},  // 445
    {"CmdStartSpritePathText", CmdStartSpritePathText},  // 446
    {"CmdStartSpritePathPoints", CmdStartSpritePathPoints},  // 447
    {"CmdStartSpriteTrackText", CmdStartSpriteTrackText},  // 448
    {"CmdStartSpriteTrackPoints", CmdStartSpriteTrackPoints},  // 449
    {"CmdStartValueMotionText", CmdStartValueMotionText},  // 450
    {"CmdSetSpriteStretch", CmdSetSpriteStretch},  // 451
    {"CmdSetSpriteSizeAndPosition", CmdSetSpriteSizeAndPosition},  // 452
    {"CmdCreateSpriteCache", CmdCreateSpriteCache},  // 453
    {"CmdSetSpriteSourceRect", CmdSetSpriteSourceRect},  // 454
    {"CmdScrollSpriteSource", CmdScrollSpriteSource},  // 455
    {"CmdSetSpriteImageBlendMode", CmdSetSpriteImageBlendMode},  // 456
    {"CmdSetSpritePivot", CmdSetSpritePivot},  // 457
    {"CmdRenderSpriteRotated", CmdRenderSpriteRotated},  // 458
    {"CmdSetSpriteRotation", CmdSetSpriteRotation},  // 459
    {"CmdDropSpriteCache", CmdDropSpriteCache},  // 460
    {"CmdSetSpriteImage", CmdSetSpriteImage},  // 461
    {"CmdRefreshSpriteCache", CmdRefreshSpriteCache},  // 462
    {"CmdSetFillSpriteColour", CmdSetFillSpriteColour},  // 463
    {"CmdSetFillSpriteSize", CmdSetFillSpriteSize},  // 464
    {"CmdSetFillSpriteRect", CmdSetFillSpriteRect},  // 465
    {"CmdSetHistorySize", CmdSetHistorySize},  // 466
    {"CmdSetHistoryRecording", CmdSetHistoryRecording},  // 467
    {"CmdSetTextBlock", CmdSetTextBlock},  // 468
    {"CmdSetDefaultReadState", CmdSetDefaultReadState},  // 469
    {"CmdSetMessageTargets", CmdSetMessageTargets},  // 470
    {"CmdCopyCurrentMessageText", CmdCopyCurrentMessageText},  // 471
    {"CmdDrawMessageBuffer", CmdDrawMessageBuffer},  // 472
    {"CmdStepMessage", CmdStepMessage},  // 473
    {"CmdRestartMessage", CmdRestartMessage},  // 474
    {"CmdRestartMessageAt", CmdRestartMessageAt},  // 475
    {"CmdRedrawMessage", CmdRedrawMessage},  // 476
    {"CmdGetMessageSavedValues", CmdGetMessageSavedValues},  // 477
    {"CmdGetSpeakerName", CmdGetSpeakerName},  // 478
    {"CmdGetMessageStatus", CmdGetMessageStatus},  // 479
    {"CmdHasPreviousHistory", CmdHasPreviousHistory},  // 480
    {"CmdHasNextHistory", CmdHasNextHistory},  // 481
    {"CmdStripMessageControls", CmdStripMessageControls},  // 482
    {"CmdGetHistoryCount", CmdGetHistoryCount},  // 483
    {"CmdGetHistoryIndex", CmdGetHistoryIndex},  // 484
    {"CmdShowPreviousHistory", CmdShowPreviousHistory},  // 485
    {"CmdShowNextHistory", CmdShowNextHistory},  // 486
    {"CmdShowOldestHistory", CmdShowOldestHistory},  // 487
    {"CmdShowNewestHistory", CmdShowNewestHistory},  // 488
    {"CmdShowHistoryAt", CmdShowHistoryAt},  // 489
    {"CmdMoveHistory", CmdMoveHistory},  // 490
    {"CmdMarkMessagePosition", CmdMarkMessagePosition},  // 491
    {"CmdRestoreMessagePosition", CmdRestoreMessagePosition},  // 492
    {"CmdReleaseMessageBuffers", CmdReleaseMessageBuffers},  // 493
    {"CmdGetReadState", CmdGetReadState},  // 494
    {"CmdSetTlogFileName", CmdSetTlogFileName},  // 495
    {"CmdLoadTlogFile", CmdLoadTlogFile},  // 496
    {"CmdSetChoiceBlock", CmdSetChoiceBlock},  // 497
    {"CmdSetChoicesAccepted", CmdSetChoicesAccepted},  // 498
    {"CmdSetChoiceCapacity", CmdSetChoiceCapacity},  // 499
    {"CmdResetChoiceBlock", CmdResetChoiceBlock},  // 500
    {"CmdAddChoice", CmdAddChoice},  // 501
    {"CmdClearChoices", CmdClearChoices},  // 502
    {"CmdGetChoiceCount", CmdGetChoiceCount},  // 503
    {"CmdDrawMessage", CmdDrawMessage},  // 504
    {"CmdCopyChoiceText", CmdCopyChoiceText},  // 505
    {"CmdGetChoiceText", CmdGetChoiceText},  // 506
    {"CmdSelectChoice", CmdSelectChoice},  // 507
    {"CmdGetSelectedChoice", CmdGetSelectedChoice},  // 508
    {"CmdIsChoiceTaken", CmdIsChoiceTaken},  // 509
    {"CmdLoadQag", CmdLoadQag},  // 510
    {"CmdReleaseQag", CmdReleaseQag},  // 511
    {"CmdReleaseAllQag", CmdReleaseAllQag},  // 512
    {"CmdReloadQag", CmdReloadQag},  // 513
    {"CmdStartCelAnimation", CmdStartCelAnimation},  // 514
    {"CmdGetCelAnimationValue", CmdGetCelAnimationValue},  // 515
    {"CmdStopCelAnimation", CmdStopCelAnimation},  // 516
    {"CmdLoadQad", CmdLoadQad},  // 517
    {"CmdReleaseQad", CmdReleaseQad},  // 518
    {"CmdReleaseAllQad", CmdReleaseAllQad},  // 519
    {"CmdReloadQad", CmdReloadQad},  // 520
    {"CmdGetQadValue", CmdGetQadValue},  // 521
    {"CmdLoadQgmSprites", CmdLoadQgmSprites},  // 522
    {"CmdReleaseQgmSprites", CmdReleaseQgmSprites},  // 523
    {"CmdQgmSpriteCount", CmdQgmSpriteCount},  // 524
    {"CmdGetQgmSprite", CmdGetQgmSprite},  // 525
    {"CmdGetQgmSprites", CmdGetQgmSprites},  // 526
    {"CmdLoadQgmParts", CmdLoadQgmParts},  // 527
    {"CmdReleaseQgmParts", CmdReleaseQgmParts},  // 528
    {"CmdQgmPartCount", CmdQgmPartCount},  // 529
    {"CmdGetQgmPart", CmdGetQgmPart},  // 530
    {"CmdGetQgmParts", CmdGetQgmParts},  // 531
    {"CmdCreateCellImage", CmdCreateCellImage},  // 532
    {"CmdAddCellTarget", CmdAddCellTarget},  // 533
    {"CmdRemoveCellTarget", CmdRemoveCellTarget},  // 534
    {"CmdReleaseCellImage", CmdReleaseCellImage},  // 535
    {"CmdReleaseAllCellImages", CmdReleaseAllCellImages},  // 536
    {"CmdResetCellImage", CmdResetCellImage},  // 537
    {"CmdStartRandomStripAnimation", CmdStartRandomStripAnimation},  // 538
    {"CmdStartLipSync", CmdStartLipSync},  // 539
    {"CmdCellImageImage", CmdCellImageImage},  // 540
    {"CmdGetTime", CmdGetTime, "",
     "the milliseconds of the program's clock"},  // 541
    {"CmdGetLocalTime", CmdGetLocalTime},  // 542
    {"CmdCreateTimers", CmdCreateTimers},  // 543
    {"CmdRestartTimer", CmdRestartTimer},  // 544
    {"CmdGetTimerElapsed", CmdGetTimerElapsed},  // 545
    {"CmdSetTimerElapsed", CmdSetTimerElapsed},  // 546
    {"CmdPauseTimer", CmdPauseTimer},  // 547
    {"CmdResumeTimer", CmdResumeTimer},  // 548
    {"CmdPauseAllTimers", CmdPauseAllTimers},  // 549
    {"CmdResumeAllTimers", CmdResumeAllTimers},  // 550
    {"CmdIsActionTriggered", CmdIsActionTriggered},  // 551
    {"CmdIsActionHeld", CmdIsActionHeld},  // 552
    {"CmdFirstTriggeredAction", CmdFirstTriggeredAction},  // 553
    {"CmdFirstHeldAction", CmdFirstHeldAction},  // 554
    {"CmdAddActionBinding", CmdAddActionBinding},  // 555
    {"CmdRemoveActionBinding", CmdRemoveActionBinding},  // 556
    {"CmdChangeActionBinding", CmdChangeActionBinding},  // 557
    {"CmdIsKeyAction4Down", CmdIsKeyAction4Down},  // 558
    {"CmdIsKeyAction5Down", CmdIsKeyAction5Down},  // 559
    {"CmdIsKeyAction0Down", CmdIsKeyAction0Down},  // 560
    {"CmdIsKeyAction1Down", CmdIsKeyAction1Down},  // 561
    {"CmdIsKeyAction2Down", CmdIsKeyAction2Down},  // 562
    {"CmdIsKeyAction3Down", CmdIsKeyAction3Down},  // 563
    {"CmdIsKeyAction4Held", CmdIsKeyAction4Held},  // 564
    {"CmdIsKeyAction5Held", CmdIsKeyAction5Held},  // 565
    {"CmdIsKeyAction0Held", CmdIsKeyAction0Held},  // 566
    {"CmdIsKeyAction1Held", CmdIsKeyAction1Held},  // 567
    {"CmdIsKeyAction2Held", CmdIsKeyAction2Held},  // 568
    {"CmdIsKeyAction3Held", CmdIsKeyAction3Held},  // 569
    {"CmdIsFastForwardKeyTriggered", CmdIsFastForwardKeyTriggered},  // 570
    {"CmdIsFastForwardKeyDown", CmdIsFastForwardKeyDown},  // 571
    {"CmdIsKeyTriggered", CmdIsKeyTriggered},  // 572
    {"CmdIsKeyDown", CmdIsKeyDown},  // 573
    {"CmdIsScrollLockOn", CmdIsScrollLockOn},  // 574
    {"CmdIsCapsLockOn", CmdIsCapsLockOn},  // 575
    {"CmdIsNumLockOn", CmdIsNumLockOn},  // 576
    {"CmdSetKeyRepeatFlag", CmdSetKeyRepeatFlag},  // 577
    {"CmdIsKeyRepeated", CmdIsKeyRepeated},  // 578
    {"CmdSetCursorShape", CmdSetCursorShape},  // 579
    {"CmdSetCursorSprite", CmdSetCursorSprite},  // 580
    {"CmdShowCursor", CmdShowCursor},  // 581
    {"CmdGetCursorPos", CmdGetCursorPos},  // 582
    {"CmdSetCursorPos", CmdSetCursorPos},  // 583
    {"CmdGetCursorEdge", CmdGetCursorEdge},  // 584
    {"CmdIsMouseButton0Down", CmdIsMouseButton0Down},  // 585
    {"CmdIsMouseButton1Down", CmdIsMouseButton1Down},  // 586
    {"CmdIsMouseButton2Down", CmdIsMouseButton2Down},  // 587
    {"CmdIsMouseButton0Held", CmdIsMouseButton0Held},  // 588
    {"CmdIsMouseButton1Held", CmdIsMouseButton1Held},  // 589
    {"CmdIsMouseButton2Held", CmdIsMouseButton2Held},  // 590
    {"CmdIsWheelUp", CmdIsWheelUp},  // 591
    {"CmdIsWheelDown", CmdIsWheelDown},  // 592
    {"CmdGetJoystickName", CmdGetJoystickName},  // 593
    {"CmdIsJoystickTriggered", CmdIsJoystickTriggered},  // 594
    {"CmdIsJoystickDown", CmdIsJoystickDown},  // 595
    {"CmdOpenSoundDevice", CmdOpenSoundDevice},  // 596
    {"CmdSetSoundDecoderOption", CmdSetSoundDecoderOption},  // 597
    {"CmdLoadSoundPlugin", CmdLoadSoundPlugin},  // 598
    {"CmdScanSoundPluginFolder", CmdScanSoundPluginFolder},  // 599
    {"CmdUnloadSoundPlugin", CmdUnloadSoundPlugin},  // 600
    {"CmdCallSoundPluginAssist", CmdCallSoundPluginAssist},  // 601
    {"CmdDestroyAllSoundBuffers", CmdDestroyAllSoundBuffers},  // 602
    {"CmdCreateSoundBuffer", CmdCreateSoundBuffer},  // 603
    {"CmdDuplicateSoundBuffer", CmdDuplicateSoundBuffer},  // 604
    {"CmdCreateStreamingBuffer", CmdCreateStreamingBuffer},  // 605
    {"CmdCreateStreamingBufferPair", CmdCreateStreamingBufferPair},  // 606
    {"CmdDestroySoundBuffer", CmdDestroySoundBuffer},  // 607
    {"CmdPlaySoundBuffer", CmdPlaySoundBuffer},  // 608
    {"CmdPlaySoundBufferLoop", CmdPlaySoundBufferLoop},  // 609
    {"CmdPauseSoundBuffer", CmdPauseSoundBuffer},  // 610
    {"CmdResumeSoundBuffer", CmdResumeSoundBuffer},  // 611
    {"CmdStopSoundBuffer", CmdStopSoundBuffer},  // 612
    {"CmdFadeInSoundBuffer", CmdFadeInSoundBuffer},  // 613
    {"CmdFadeOutSoundBuffer", CmdFadeOutSoundBuffer},  // 614
    {"CmdPauseAllSoundBuffers", CmdPauseAllSoundBuffers},  // 615
    {"CmdResumeAllSoundBuffers", CmdResumeAllSoundBuffers},  // 616
    {"CmdStopAllSoundBuffers", CmdStopAllSoundBuffers},  // 617
    {"CmdSetSoundBufferPosition", CmdSetSoundBufferPosition},  // 618
    {"CmdGetSoundBufferFormat", CmdGetSoundBufferFormat},  // 619
    {"CmdGetSoundBufferLength", CmdGetSoundBufferLength},  // 620
    {"CmdGetSoundBufferPosition", CmdGetSoundBufferPosition},  // 621
    {"CmdIsSoundBufferPlaying", CmdIsSoundBufferPlaying},  // 622
    {"CmdSetSoundBufferVolume", CmdSetSoundBufferVolume},  // 623
    {"CmdSetSoundBufferPan", CmdSetSoundBufferPan},  // 624
    {"CmdSetSoundBufferFrequency", CmdSetSoundBufferFrequency},  // 625
    {"CmdAdjustSoundBuffer", CmdAdjustSoundBuffer},  // 626
    {"CmdGetSoundBufferVolumePanFrequency", CmdGetSoundBufferVolumePanFrequency},  // 627
    {"CmdGetSoundBufferDataSize", CmdGetSoundBufferDataSize},  // 628
    {"CmdGetSoundSampleAt", CmdGetSoundSampleAt},  // 629
    {"CmdGetSoundLevelAt", CmdGetSoundLevelAt},  // 630
    {"CmdExportSoundAsWave", CmdExportSoundAsWave},  // 631
    {"CmdOpenMovie", CmdOpenMovie},  // 632
    {"CmdCloseMovie", CmdCloseMovie},  // 633
    {"CmdSetMovieLoop", CmdSetMovieLoop},  // 634
    {"CmdPlayMovie", CmdPlayMovie},  // 635
    {"CmdStopMovie", CmdStopMovie},  // 636
    {"CmdPauseMovie", CmdPauseMovie},  // 637
    {"CmdResumeMovie", CmdResumeMovie},  // 638
    {"CmdSetMovieRect", CmdSetMovieRect},  // 639
    {"CmdGetMoviePosition", CmdGetMoviePosition},  // 640
    {"CmdGetMovieWidth", CmdGetMovieWidth},  // 641
    {"CmdGetMovieHeight", CmdGetMovieHeight},  // 642
    {"CmdSetMoviePosition", CmdSetMoviePosition},  // 643
    {"CmdGetMovieDuration", CmdGetMovieDuration},  // 644
    {"CmdGetMovieState", CmdGetMovieState},  // 645
    {"CmdSetMovieVolume", CmdSetMovieVolume},  // 646
    {"CmdWindowMovieControl18", CmdWindowMovieControl18},  // 647
    {"CmdWindowMovieControl19", CmdWindowMovieControl19},  // 648
    {"CmdSetMovieRate", CmdSetMovieRate},  // 649
    {"CmdSetMovieFixedParam", CmdSetMovieFixedParam},  // 650
    {"CmdGetSpriteMovie", CmdGetSpriteMovie},  // 651
    {"CmdSetSoundSetting", CmdSetSoundSetting},  // 652
    {"CmdGetSoundSetting", CmdGetSoundSetting},  // 653
    {"CmdRefreshSoundGroup", CmdRefreshSoundGroup},  // 654
    {"CmdSetBgmVolume", CmdSetBgmVolume, "number volume, number user",
     "0; the music's volume (0-100)"},  // 655
    {"CmdSetBgmPan", CmdSetBgmPan},  // 656
    {"CmdPlayBgm", CmdPlayBgm, "text file, number intro, text introfile",
     "0, or -1 when that music is already playing; intro 65535: no intro part"},  // 657
    {"CmdStopBgm", CmdStopBgm, "",
     "0; the music stops"},  // 658
    {"CmdPauseBgm", CmdPauseBgm},  // 659
    {"CmdResumeBgm", CmdResumeBgm},  // 660
    {"CmdFadeBgmVolume", CmdFadeBgmVolume, "number volume, number ms",
     "0 when the music's volume fades to the volume given"},  // 661
    {"CmdFadeInBgm", CmdFadeInBgm, "number ms, text file, number intro, text introfile",
     "0 when the music fades in"},  // 662
    {"CmdFadeOutBgm", CmdFadeOutBgm, "number ms",
     "0 when the music fades out"},  // 663
    {"CmdChangeBgm", CmdChangeBgm},  // 664
    {"CmdIsBgmPlaying", CmdIsBgmPlaying, "",
     "1 while music plays, else 0"},  // 665
    {"CmdGetBgmState", CmdGetBgmState},  // 666
    {"CmdGetBgmPlayer", CmdGetBgmPlayer},  // 667
    {"CmdSetSoundChannelCount", CmdSetSoundChannelCount, "number count",
     "0 when the sound manager has that many channels (the scenes play voices and sounds in them)"},  // 668
    {"CmdSetSoundChannelVolume", CmdSetSoundChannelVolume, "number channel, number volume, number user",
     "0 when the channel's volume (0-100) is set"},  // 669
    {"CmdSetSoundChannelPan", CmdSetSoundChannelPan},  // 670
    {"CmdSetSoundChannelGroup", CmdSetSoundChannelGroup},  // 671
    {"CmdLoadSoundChannel", CmdLoadSoundChannel, "number channel, text file",
     "0 when the sound is loaded into the channel"},  // 672
    {"CmdLoadSoundChannelStreaming", CmdLoadSoundChannelStreaming},  // 673
    {"CmdUnloadSoundChannel", CmdUnloadSoundChannel},  // 674
    {"CmdPlaySoundChannel", CmdPlaySoundChannel, "number channel, number loop",
     "0 when the channel plays; -1 when sound or its group is off"},  // 675
    {"CmdStopSoundChannel", CmdStopSoundChannel, "number channel",
     "0 when the channel stops"},  // 676
    {"CmdFadeSoundChannelVolume", CmdFadeSoundChannelVolume},  // 677
    {"CmdFadeInSoundChannel", CmdFadeInSoundChannel, "number ms, text file, number channel, number loop, number stream",
     "0 when the sound fades in"},  // 678
    {"CmdFadeOutSoundChannel", CmdFadeOutSoundChannel, "number ms, number channel",
     "0 when the channel fades out"},  // 679
    {"CmdIsSoundChannelPlaying", CmdIsSoundChannelPlaying, "number channel",
     "1 while the channel plays, else 0"},  // 680
    {"CmdGetSoundChannelTag", CmdGetSoundChannelTag},  // 681
    {"CmdGetSoundChannelBuffer", CmdGetSoundChannelBuffer},  // 682
    {"CmdPlayVoice", CmdPlayVoice},  // 683
    {"CmdStartBgmDuck", CmdStartBgmDuck},  // 684
    {"CmdNewTextButton", CmdNewTextButton},  // 685
    {"CmdNewImageButton", CmdNewImageButton},  // 686
    {"CmdNewImageObjectButton", CmdNewImageObjectButton},  // 687
    {"CmdNewCheckPart", CmdNewCheckPart},  // 688
    {"CmdNewCheckPartFromImage", CmdNewCheckPartFromImage},  // 689
    {"CmdNewFrameButtonPart", CmdNewFrameButtonPart},  // 690
    {"CmdNewTextBoxPart", CmdNewTextBoxPart},  // 691
    {"CmdNewTextBoxPartEx", CmdNewTextBoxPartEx},  // 692
    {"CmdNewSliderPart", CmdNewSliderPart},  // 693
    {"CmdNewSliderPartEx", CmdNewSliderPartEx},  // 694
    {"CmdSetSliderRange", CmdSetSliderRange},  // 695
    {"CmdNewTextWindowPart", CmdNewTextWindowPart},  // 696
    {"CmdNewSobMessageWindow", CmdNewSobMessageWindow},  // 697
    {"CmdNewListPart", CmdNewListPart},  // 698
    {"CmdNewHitRectPart", CmdNewHitRectPart},  // 699
    {"CmdNewSelectListPart", CmdNewSelectListPart},  // 700
    {"CmdNewHitMapPart", CmdNewHitMapPart},  // 701
    {"CmdBindPartCanvas", CmdBindPartCanvas},  // 702
    {"CmdSetTooltipTiming", CmdSetTooltipTiming},  // 703
    {"CmdSetPartCursorKind", CmdSetPartCursorKind},  // 704
    {"CmdResetPartGroup", CmdResetPartGroup},  // 705
    {"CmdProcessPartPointer", CmdProcessPartPointer},  // 706
    {"CmdTakePartEvent", CmdTakePartEvent},  // 707
    {"CmdFocusPart", CmdFocusPart},  // 708
    {"CmdGetPartGroupValueA", CmdGetPartGroupValueA},  // 709
    {"CmdGetPartGroupValueB", CmdGetPartGroupValueB},  // 710
    {"CmdDeleteAllParts", CmdDeleteAllParts},  // 711
    {"CmdSwapMenuFlag", CmdSwapMenuFlag},  // 712
    {"CmdSetMenuValue", CmdSetMenuValue},  // 713
    {"CmdRemovePartsOfKind", CmdRemovePartsOfKind},  // 714
    {"CmdRemovePart", CmdRemovePart},  // 715
    {"CmdAddPartToGroup", CmdAddPartToGroup},  // 716
    {"CmdRemovePartFromGroup", CmdRemovePartFromGroup},  // 717
    {"CmdClearPartGroup", CmdClearPartGroup},  // 718
    {"CmdAttachTextCapture", CmdAttachTextCapture},  // 719
    {"CmdSetImeIndicator", CmdSetImeIndicator},  // 720
    {"CmdPushPartGroupState", CmdPushPartGroupState},  // 721
    {"CmdPopPartGroupState", CmdPopPartGroupState},  // 722
    {"CmdSetPartId", CmdSetPartId},  // 723
    {"CmdSetPartTooltip", CmdSetPartTooltip},  // 724
    {"CmdSetPartUserData", CmdSetPartUserData},  // 725
    {"CmdSetPartSounds", CmdSetPartSounds},  // 726
    {"CmdSetPartEnabled", CmdSetPartEnabled},  // 727
    {"CmdIsPartEnabled", CmdIsPartEnabled},  // 728
    {"CmdSetPartVisible", CmdSetPartVisible},  // 729
    {"CmdIsPartVisible", CmdIsPartVisible},  // 730
    {"CmdSetPartPosition", CmdSetPartPosition},  // 731
    {"CmdSetPartPriority", CmdSetPartPriority},  // 732
    {"CmdSetPartAlpha", CmdSetPartAlpha},  // 733
    {"CmdGetPartWidth", CmdGetPartWidth},  // 734
    {"CmdGetPartHeight", CmdGetPartHeight},  // 735
    {"CmdGetPartSprite", CmdGetPartSprite},  // 736
    {"CmdGetPartText", CmdGetPartText},  // 737
    {"CmdSetPartContent", CmdSetPartContent},  // 738
    {"CmdGetPartState", CmdGetPartState},  // 739
    {"CmdSetPartFlag", CmdSetPartFlag},  // 740
    {"CmdSetPartInputLock", CmdSetPartInputLock},  // 741
    {"CmdSetUnusedPair", CmdSetUnusedPair},  // 742
    {"CmdSelectRadioItem", CmdSelectRadioItem},  // 743
    {"CmdGetRadioSelection", CmdGetRadioSelection},  // 744
    {"CmdSetUnusedTripleA", CmdSetUnusedTripleA},  // 745
    {"CmdSetUnusedTripleB", CmdSetUnusedTripleB},  // 746
    {"CmdSetUnusedByteValue", CmdSetUnusedByteValue},  // 747
    {"CmdSetUnusedQuad", CmdSetUnusedQuad},  // 748
    {"CmdGetSliderArrowButtons", CmdGetSliderArrowButtons},  // 749
    {"CmdSetHitRectFocusPoint", CmdSetHitRectFocusPoint},  // 750
    {"CmdSetPartMargins", CmdSetPartMargins},  // 751
    {"CmdSetPartFont", CmdSetPartFont},  // 752
    {"CmdSetPartBackground", CmdSetPartBackground},  // 753
    {"CmdSetPartHitAlpha", CmdSetPartHitAlpha},  // 754
    {"CmdClearPartText", CmdClearPartText},  // 755
    {"CmdGetPartInsertPoint", CmdGetPartInsertPoint},  // 756
    {"CmdSetSelectListItems", CmdSetSelectListItems},  // 757
    {"CmdRefreshSelectList", CmdRefreshSelectList},  // 758
    {"CmdSetSelectListItemFlag", CmdSetSelectListItemFlag},  // 759
    {"CmdGetSelectListItemFlag", CmdGetSelectListItemFlag},  // 760
    {"CmdGetSelectListHoverRow", CmdGetSelectListHoverRow},  // 761
    {"CmdSetHitMapRegion", CmdSetHitMapRegion},  // 762
    {"CmdSetTextWindowTypesetting", CmdSetTextWindowTypesetting},  // 763
    {"CmdSetTextWindowMinLineHeight", CmdSetTextWindowMinLineHeight},  // 764
    {"CmdResizeTextWindow", CmdResizeTextWindow},  // 765
    {"CmdSetTextWindowSkin", CmdSetTextWindowSkin},  // 766
    {"CmdSetTextWindowSkinImages", CmdSetTextWindowSkinImages},  // 767
    {"CmdEnableTextWindowItemMap", CmdEnableTextWindowItemMap},  // 768
    {"CmdSetTextWindowVertical", CmdSetTextWindowVertical},  // 769
    {"CmdSetSobWindowClickCompletes", CmdSetSobWindowClickCompletes},  // 770
    {"CmdCheckSobMessageWindow", CmdCheckSobMessageWindow},  // 771
    {"CmdBeginSobMessage", CmdBeginSobMessage},  // 772
    {"CmdRunSobMessage", CmdRunSobMessage},  // 773
    {"CmdStepSobMessage", CmdStepSobMessage},  // 774
    {"CmdSetSobWaitAnimation", CmdSetSobWaitAnimation},  // 775
    {"CmdLinkSobNameWindow", CmdLinkSobNameWindow},  // 776
    {"CmdLinkSobSkipCheckPart", CmdLinkSobSkipCheckPart},  // 777
    {"CmdGetSobStepperState", CmdGetSobStepperState},  // 778
    {"CmdGetSobAutoAdvance", CmdGetSobAutoAdvance},  // 779
    {"CmdGetSobSpeakerTag", CmdGetSobSpeakerTag},  // 780
    {"CmdSetListRowSize", CmdSetListRowSize},  // 781
    {"CmdSetListImages", CmdSetListImages},  // 782
    {"CmdSetListHighlight", CmdSetListHighlight},  // 783
    {"CmdSetListTextColours", CmdSetListTextColours},  // 784
    {"CmdSetListOutlineColours", CmdSetListOutlineColours},  // 785
    {"CmdSetListPressOffset", CmdSetListPressOffset},  // 786
    {"CmdAddListRow", CmdAddListRow},  // 787
    {"CmdSetListRowState", CmdSetListRowState},  // 788
    {"CmdSetChoiceList", CmdSetChoiceList},  // 789
    {"CmdCopyChoiceMarkSource", CmdCopyChoiceMarkSource},  // 790
    {"CmdTgsCreateFrame", CmdTgsCreateFrame, "any unused0=0, any unused1=0, number screen=0",
     "0 when the scene frame is made (screen 0: on screens of its own); 1-3 and -1 failures"},  // 791
    {"CmdTgsDestroyFrame", CmdTgsDestroyFrame, "",
     "0; the scene frame goes"},  // 792
    {"CmdTgsRunScript", CmdTgsRunScript, "number start, text scene",
     "0 when the scene ran to its end; 1 no frame or the game quits; 2 the scene did not load. A load the player "
     "chose ends the run with retTgsExp (sym:0) 2"},  // 793
    {"CmdTgsSetStartParam", CmdTgsSetStartParameter, "number index, address variable",
     "0; start variable 0 gets the number of the choice taken, 1-5 go to the save and settings screens"},  // 794
    {"CmdNoOperation", CmdNoOperation},  // 795
    {"CmdMessageBox", CmdMessageBox, "number owner, text message, number icon",
     "0, after an OK box (icon 1 exclamation, 2 information, 3 question, 4 stop)"},  // 796
    {"CmdAskYesNo", CmdAskYesNo, "number owner, text message, number icon",
     "1 for yes, 0 for no"},  // 797
    {"CmdAskOkCancel", CmdAskOkCancel, "number owner, text message, number icon",
     "1 for OK, 0 for cancel"},  // 798
    {"CmdMessageDialog", CmdMessageDialog, "number yesno, text caption, text message",
     "1 for OK or yes, else 0"},  // 799
    {"CmdNoOperation", CmdNoOperation},  // 800
    {"CmdNoOperation", CmdNoOperation},  // 801
    {"CmdOpenDocument", CmdOpenDocument},  // 802
    {"CmdGetSystemFolder", CmdGetSystemFolder},  // 803
    {"CmdOpenFolder", CmdOpenFolder},  // 804
    {"CmdExtractFile", CmdExtractFile},  // 805
    {"CmdSetWallpaper", CmdSetWallpaper},  // 806
    {"CmdSetScreenSaver", CmdSetScreenSaver},  // 807
    {"CmdStartScreenSaver", CmdStartScreenSaver},  // 808
};
