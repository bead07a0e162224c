// Pins on the listed objects that UI parts and the message text keep, and the notice the UI
// panel raises before it deletes a part.
//
// Pins. A part made with a surface's image (687, 689) or a font, a text window given fonts or
// skin images (752, 767), and the message text given its target and font (470) keep pointers to
// objects the screen device lists, which scripts may release at any time. While one of them is
// kept it carries a pin in the device's lists, so release by handle answers 3 instead of
// freeing it under its holder. A holder keeps at most one object per slot: keeping another one
// in the slot unpins the old one first, keeping 0 only unpins, and the holder's pins all go
// when the holder goes (the panel's notice does that for parts). Pins count, so two holders of
// one object each hold their own.
//
// The notice. The panel's delete paths (711, 714, 715, the panel's destructor at engine end)
// tell the game before a part is deleted: the current choice list (789) forgets it, the part's
// pins go, and every listener added here hears of it. The SOB message windows forget a dying
// name window or skip part inside the panel itself (UiPart::DropReferencesTo).
//
// Pins go through the command screen device (CommandScreenDevice) that was in place when they
// were taken. Game thread only.
#pragma once

#include <cstdint>

class UiPanel;
class UiPart;

enum class PinSlot : std::uint8_t {
    kImage = 0,          // the image a part was made from (687, 689)
    kFont = 1,           // a part's or the message text's main font (creation, 752, 470)
    kRubyFont = 2,       // a text window's ruby font (creation, 752)
    kSkinImageA = 3,     // a text window's skin images (767), in argument order
    kSkinImageB = 4,
    kSkinImageC = 5,
    kMessageTarget = 6,  // the message text's target surface (470)
};

// Pins objectWord (a listed surface by either face, or a listed font) for the holder's slot,
// after unpinning what the slot held. 0, or a word the device does not list, leaves the slot
// empty; the result says whether a pin is now held there.
bool KeepPinned(const void* holder, PinSlot slot, std::uint32_t objectWord);
// Unpins what the holder keeps in the slot (nothing when empty).
void ReleasePinned(const void* holder, PinSlot slot);
// Unpins everything the holder keeps.
void ReleaseAllPins(const void* holder);
// The word the holder keeps pinned in the slot, 0 none.
std::uint32_t PinnedWord(const void* holder, PinSlot slot);

class UiPartDeletionListener {
public:
    // Before the part is deleted; it is still whole. Must not create or delete parts.
    virtual void OnUiPartDeleting(UiPart* part) = 0;

protected:
    ~UiPartDeletionListener() = default;
};
void AddUiPartDeletionListener(UiPartDeletionListener* listener);
void RemoveUiPartDeletionListener(UiPartDeletionListener* listener);

// Raises the notice: the current choice list forgets the part, its pins go, then the listeners.
void NotifyUiPartDeleting(UiPart* part);
// Makes the panel raise the notice on every delete path. A panel connected before is left as it
// is (it may be gone); null takes the notice off the panel connected last.
void ConnectUiPartNotice(UiPanel* panel);
// The panel connected now, or null.
UiPanel* UiPartNoticePanel();

// The current choice list (789): a list part of the panel, or null. The notice clears it when
// its part is deleted, so the reference never outlives the part.
UiPart* CurrentChoiceList();
void SetCurrentChoiceList(UiPart* list);
