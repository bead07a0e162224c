// The UI-part operation commands (opcodes 723-790): scripts drive the parts the creation commands
// made on the game's panel. 723-741 work on any part (736-741 through the UI-part routines),
// 743-762 on check parts, sliders, hit rectangles, hit maps, select lists and on text windows and
// lists alike, 763-780 on text windows (type 5, and the SOB message window, type 111, which is a
// text window too) and the SOB message window alone, 781-790 on lists and the current choice list.
// 742 and 745-748 keep their words in process-wide settings nothing reads.
//
// Script words: every part word, w0 and the parts a command names besides it (725's neighbours,
// 776's name window, 777's skip part), is found through the panel's table of live parts, so a word
// of a deleted or never made part is "no part": the command gives the value of its row's last
// column and calls nothing. Fonts are found in the screen device's font list, image objects
// through the surface resolution and cell images in their script list; a nonzero word that names
// none of them is refused (752: 1 for a text window, -1 for a list; 775: 0), nothing changed.
// Texts (tooltips, skin, row and item names) are read only where the script may read; a bad text
// word counts as none. A name word of -1 passes on as the parts' own "no mask" name (766, 782).
// Outs (749, 756) are written only into writable script memory, null addresses skipped; 780 copies
// through the bounded writer, at most 16 bytes.
//
// Kept references: the fonts a text window or list is given (752) and the skin images of 767 are
// pinned while the part keeps them (ui_part_pins.h); a skin set by name (766) or a new window
// (765) lets go of the images given before, and their pins with them. A cell image given to a
// SOB window (775) is forgotten by the window before the script's list deletes it
// (UiPartsForgetCellImage). The current choice list and the pins of a part go with the part (the
// panel's notice); a name window or skip part that goes is forgotten by the SOB window itself.
//
// Choices of this program where the commands leave room:
// - 725 sets the part's four neighbours (left, right, up, down: the parts that take the focus by
//   the direction actions), each word a part of the panel or none.
// - 733 answers 0 (the parts' alpha operation answers nothing).
// - 756 on a list writes nothing through the addresses when the row does not exist (result 0).
// - 736 lends the part's sprite (or the list row's) to the screen device's sprite table
//   (LendSprite): the sprite commands take the word while the part keeps the sprite, no release
//   command deletes it, and once the part deletes it the word is refused.
// - 761 answers the row of the list's cursor, also when the cursor stands on the row's mark.
// - 778 answers the text stepper's state (0 starting, 1 typing, 2 waiting for the reader, 3 the
//   message finished, 4 the page finished by skipping), 779 its skipping flag (1 while read text
//   is passed without stopping).
//
// Game thread only.
#pragma once

#include <cstdint>

#include "framework/interfaces/cross_module.h"

class CellImage;

// Every part.
std::uint32_t XM_CDECL CmdSetPartId(std::uint32_t* arguments);              // 723
std::uint32_t XM_CDECL CmdSetPartTooltip(std::uint32_t* arguments);         // 724
std::uint32_t XM_CDECL CmdSetPartUserData(std::uint32_t* arguments);        // 725
std::uint32_t XM_CDECL CmdSetPartSounds(std::uint32_t* arguments);          // 726
std::uint32_t XM_CDECL CmdSetPartEnabled(std::uint32_t* arguments);         // 727
std::uint32_t XM_CDECL CmdIsPartEnabled(std::uint32_t* arguments);          // 728
std::uint32_t XM_CDECL CmdSetPartVisible(std::uint32_t* arguments);         // 729
std::uint32_t XM_CDECL CmdIsPartVisible(std::uint32_t* arguments);          // 730
std::uint32_t XM_CDECL CmdSetPartPosition(std::uint32_t* arguments);        // 731
std::uint32_t XM_CDECL CmdSetPartPriority(std::uint32_t* arguments);        // 732
std::uint32_t XM_CDECL CmdSetPartAlpha(std::uint32_t* arguments);           // 733
std::uint32_t XM_CDECL CmdGetPartWidth(std::uint32_t* arguments);           // 734
std::uint32_t XM_CDECL CmdGetPartHeight(std::uint32_t* arguments);          // 735
std::uint32_t XM_CDECL CmdGetPartSprite(std::uint32_t* arguments);          // 736
std::uint32_t XM_CDECL CmdGetPartText(std::uint32_t* arguments);            // 737
std::uint32_t XM_CDECL CmdSetPartContent(std::uint32_t* arguments);         // 738
std::uint32_t XM_CDECL CmdGetPartState(std::uint32_t* arguments);           // 739
std::uint32_t XM_CDECL CmdSetPartFlag(std::uint32_t* arguments);            // 740
std::uint32_t XM_CDECL CmdSetPartInputLock(std::uint32_t* arguments);       // 741

// Settings nothing reads.
std::uint32_t XM_CDECL CmdSetUnusedPair(std::uint32_t* arguments);          // 742
std::uint32_t XM_CDECL CmdSetUnusedTripleA(std::uint32_t* arguments);       // 745
std::uint32_t XM_CDECL CmdSetUnusedTripleB(std::uint32_t* arguments);       // 746
std::uint32_t XM_CDECL CmdSetUnusedByteValue(std::uint32_t* arguments);     // 747
std::uint32_t XM_CDECL CmdSetUnusedQuad(std::uint32_t* arguments);          // 748

// Check parts, sliders, hit rectangles and hit maps.
std::uint32_t XM_CDECL CmdSelectRadioItem(std::uint32_t* arguments);        // 743
std::uint32_t XM_CDECL CmdGetRadioSelection(std::uint32_t* arguments);      // 744
std::uint32_t XM_CDECL CmdGetSliderArrowButtons(std::uint32_t* arguments);  // 749
std::uint32_t XM_CDECL CmdSetHitRectFocusPoint(std::uint32_t* arguments);   // 750
std::uint32_t XM_CDECL CmdSetHitMapRegion(std::uint32_t* arguments);        // 762

// Text windows and lists.
std::uint32_t XM_CDECL CmdSetPartMargins(std::uint32_t* arguments);         // 751
std::uint32_t XM_CDECL CmdSetPartFont(std::uint32_t* arguments);            // 752
std::uint32_t XM_CDECL CmdSetPartBackground(std::uint32_t* arguments);      // 753
std::uint32_t XM_CDECL CmdSetPartHitAlpha(std::uint32_t* arguments);        // 754
std::uint32_t XM_CDECL CmdClearPartText(std::uint32_t* arguments);          // 755
std::uint32_t XM_CDECL CmdGetPartInsertPoint(std::uint32_t* arguments);     // 756

// Select lists.
std::uint32_t XM_CDECL CmdSetSelectListItems(std::uint32_t* arguments);     // 757
std::uint32_t XM_CDECL CmdRefreshSelectList(std::uint32_t* arguments);      // 758
std::uint32_t XM_CDECL CmdSetSelectListItemFlag(std::uint32_t* arguments);  // 759
std::uint32_t XM_CDECL CmdGetSelectListItemFlag(std::uint32_t* arguments);  // 760
std::uint32_t XM_CDECL CmdGetSelectListHoverRow(std::uint32_t* arguments);  // 761

// Text windows only.
std::uint32_t XM_CDECL CmdSetTextWindowTypesetting(std::uint32_t* arguments);    // 763
std::uint32_t XM_CDECL CmdSetTextWindowMinLineHeight(std::uint32_t* arguments);  // 764
std::uint32_t XM_CDECL CmdResizeTextWindow(std::uint32_t* arguments);            // 765
std::uint32_t XM_CDECL CmdSetTextWindowSkin(std::uint32_t* arguments);           // 766
std::uint32_t XM_CDECL CmdSetTextWindowSkinImages(std::uint32_t* arguments);     // 767
std::uint32_t XM_CDECL CmdEnableTextWindowItemMap(std::uint32_t* arguments);     // 768
std::uint32_t XM_CDECL CmdSetTextWindowVertical(std::uint32_t* arguments);       // 769

// The SOB message window.
std::uint32_t XM_CDECL CmdSetSobWindowClickCompletes(std::uint32_t* arguments);  // 770
std::uint32_t XM_CDECL CmdCheckSobMessageWindow(std::uint32_t* arguments);       // 771
std::uint32_t XM_CDECL CmdBeginSobMessage(std::uint32_t* arguments);             // 772
std::uint32_t XM_CDECL CmdRunSobMessage(std::uint32_t* arguments);               // 773
std::uint32_t XM_CDECL CmdStepSobMessage(std::uint32_t* arguments);              // 774
std::uint32_t XM_CDECL CmdSetSobWaitAnimation(std::uint32_t* arguments);         // 775
std::uint32_t XM_CDECL CmdLinkSobNameWindow(std::uint32_t* arguments);           // 776
std::uint32_t XM_CDECL CmdLinkSobSkipCheckPart(std::uint32_t* arguments);        // 777
std::uint32_t XM_CDECL CmdGetSobStepperState(std::uint32_t* arguments);          // 778
std::uint32_t XM_CDECL CmdGetSobAutoAdvance(std::uint32_t* arguments);           // 779
std::uint32_t XM_CDECL CmdGetSobSpeakerTag(std::uint32_t* arguments);            // 780

// Lists only, and the current choice list.
std::uint32_t XM_CDECL CmdSetListRowSize(std::uint32_t* arguments);         // 781
std::uint32_t XM_CDECL CmdSetListImages(std::uint32_t* arguments);          // 782
std::uint32_t XM_CDECL CmdSetListHighlight(std::uint32_t* arguments);       // 783
std::uint32_t XM_CDECL CmdSetListTextColours(std::uint32_t* arguments);     // 784
std::uint32_t XM_CDECL CmdSetListOutlineColours(std::uint32_t* arguments);  // 785
std::uint32_t XM_CDECL CmdSetListPressOffset(std::uint32_t* arguments);     // 786
std::uint32_t XM_CDECL CmdAddListRow(std::uint32_t* arguments);             // 787
std::uint32_t XM_CDECL CmdSetListRowState(std::uint32_t* arguments);        // 788
std::uint32_t XM_CDECL CmdSetChoiceList(std::uint32_t* arguments);          // 789
std::uint32_t XM_CDECL CmdCopyChoiceMarkSource(std::uint32_t* arguments);   // 790

// Every part of the commands' panel forgets the cell image (a SOB window's wait animation of
// 775): called before the script's cell-image list deletes one.
void UiPartsForgetCellImage(const CellImage* cells);

// What 742 and 745-748 stored last, for tests.
struct UnusedPartSettings {
    std::uint32_t pair[2] = {0, 0};
    std::uint32_t tripleA[3] = {0, 0, 0};
    std::uint32_t tripleB[3] = {0, 0, 0};
    std::uint8_t byteValue = 0;
    std::uint32_t byteValueWord = 0;
    std::uint32_t quad[3] = {0, 0, 0};
    bool quadFlag = false;
};
const UnusedPartSettings& UnusedSettings();
