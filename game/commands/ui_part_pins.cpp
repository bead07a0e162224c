#include "game/commands/ui_part_pins.h"

#include <algorithm>
#include <vector>

#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "scenario/interfaces/ui_part_deletion.h"
#include "scenario/ui/ui_panel.h"

namespace {

struct Pin {
    const void* holder;  // held: key
    PinSlot slot;
    std::uint32_t word;
    // The device the pin was taken on: a pin is given back only to the device that holds it.
    ScreenDevice* device;  // held: key
};

std::vector<Pin>& Pins() {
    static std::vector<Pin> pins;
    return pins;
}

std::vector<UiPartDeletionListener*>& Listeners() {
    // The builder notice, a static that lives until the program ends. held: outlives
    static std::vector<UiPartDeletionListener*> listeners;
    return listeners;
}

UiPart*& ChoiceList() {
    static UiPart* list = nullptr;  // held: part-notice
    return list;
}

void Unpin(const Pin& pin) {
    if (pin.device && pin.device == CommandScreenDevice()) pin.device->Unpin(pin.word);
}

class PanelHook final : public UiPartDeletionHook {
public:
    void OnPartDeleting(UiPart* part) override { NotifyUiPartDeleting(part); }
};

PanelHook& Hook() {
    static PanelHook hook;
    return hook;
}

UiPanel*& ConnectedPanel() {
    // The application disconnects its panel (ConnectUiPartNotice(nullptr)) before it goes.
    // held: leaves
    static UiPanel* panel = nullptr;
    return panel;
}

}  // namespace

bool KeepPinned(const void* holder, PinSlot slot, std::uint32_t objectWord) {
    ReleasePinned(holder, slot);
    if (!holder || objectWord == 0) return false;
    ScreenDevice* const device = CommandScreenDevice();
    if (!device || !device->Pin(objectWord)) return false;
    Pins().push_back(Pin{holder, slot, objectWord, device});
    return true;
}

void ReleasePinned(const void* holder, PinSlot slot) {
    std::vector<Pin>& pins = Pins();
    for (auto it = pins.begin(); it != pins.end(); ++it) {
        if (it->holder == holder && it->slot == slot) {
            const Pin pin = *it;
            pins.erase(it);
            Unpin(pin);
            return;
        }
    }
}

void ReleaseAllPins(const void* holder) {
    std::vector<Pin>& pins = Pins();
    std::vector<Pin> dropped;
    for (auto it = pins.begin(); it != pins.end();) {
        if (it->holder == holder) {
            dropped.push_back(*it);
            it = pins.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pin& pin : dropped) Unpin(pin);
}

std::uint32_t PinnedWord(const void* holder, PinSlot slot) {
    for (const Pin& pin : Pins())
        if (pin.holder == holder && pin.slot == slot) return pin.word;
    return 0;
}

void AddUiPartDeletionListener(UiPartDeletionListener* listener) {
    std::vector<UiPartDeletionListener*>& listeners = Listeners();
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void RemoveUiPartDeletionListener(UiPartDeletionListener* listener) {
    std::vector<UiPartDeletionListener*>& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void NotifyUiPartDeleting(UiPart* part) {
    if (!part) return;
    if (ChoiceList() == part) ChoiceList() = nullptr;
    ReleaseAllPins(part);
    // A copy: a listener may take itself off from inside the notice.
    const std::vector<UiPartDeletionListener*> listeners = Listeners();
    for (UiPartDeletionListener* listener : listeners) listener->OnUiPartDeleting(part);
}

void ConnectUiPartNotice(UiPanel* panel) {
    UiPanel*& connected = ConnectedPanel();
    // A panel connected before keeps raising the notice (it may be gone by now: it is not
    // touched); only null takes the hook off the connected one.
    if (!panel && connected) connected->SetDeletionHook(nullptr);
    connected = panel;
    if (panel) panel->SetDeletionHook(&Hook());
}

UiPanel* UiPartNoticePanel() { return ConnectedPanel(); }

UiPart* CurrentChoiceList() { return ChoiceList(); }

void SetCurrentChoiceList(UiPart* list) { ChoiceList() = list; }
