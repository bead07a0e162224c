// The screen-effect slots of the frame (ops 59-67) and the quake (ops 111-114). A slot holds a
// persistent effect that runs until it is stopped, with the words that make it again after a
// state load. The commands that take a duration or cycle count in the same operand read 0 or
// less as "-slot": the effect then goes into that slot and runs endlessly; a positive value
// runs a timed effect in a page's handle.
//
// Slot numbers are checked for the whole range 0-2 (a negative slot would name a record before
// the table), and "-slot" is negated in 64 bits, so that the smallest script word names no slot
// instead of overflowing.
#include <cstdint>
#include <cstring>

#include "framework/interfaces/effect_plugin.h"
#include "framework/files/path_utilities.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/interfaces/screen_buffer.h"
#include "scenario/screens/tgs_layer_services.h"
#include "scenario/tgs/tgs_frame.h"

namespace {

constexpr std::uint32_t kScreenEffectsByte = 9;
constexpr std::size_t kSlotNameLimit = TgsScreenEffectSlot::kNameSize;
constexpr std::int32_t kNoisePriority = 19900;
constexpr std::int32_t kWeatherPriority = 19950;
constexpr std::int32_t kWeatherSpread = 600;

std::int32_t Word(const void* pointer) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

bool IsSlot(std::int64_t slot) { return slot >= 0 && slot <= 2; }

// The slot a "-slot" operand names (0 or less), -1 for none.
std::int32_t SlotOfDuration(std::int32_t duration) {
    const std::int64_t slot = -static_cast<std::int64_t>(duration);
    return IsSlot(slot) ? static_cast<std::int32_t>(slot) : -1;
}

void CopySlotName(TgsScreenEffectSlot& slot, const char* name) {
    CopyCutToField(slot.name, kSlotNameLimit, name);
}

void Fill(TgsScreenEffectSlot& slot, std::int32_t kind, std::int32_t p1 = 0, std::int32_t p2 = 0,
          std::int32_t p3 = 0, std::int32_t p4 = 0, std::int32_t p5 = 0, std::int32_t p6 = 0) {
    slot.kind = kind;
    const std::int32_t words[6] = {p1, p2, p3, p4, p5, p6};
    std::memcpy(slot.p, words, sizeof words);
}

}  // namespace

void** TgsFrame::TimedOrSlotHandle(void** timedHandle, std::int32_t* duration, std::int32_t* slot) {
    if (*duration > 0) {
        *slot = -1;
        StopLayerEffect(timedHandle);
        return timedHandle;
    }
    *slot = SlotOfDuration(*duration);
    if (*slot < 0) return nullptr;
    *duration = 0;
    StopScreenEffect(*slot, true);
    return &m_screenEffects[*slot].effect;
}

// The effect a handle holds while its scheduler still runs it.
static EffectObject* LiveEffect(TgsFrame& frame, void* handle) {
    TgsLayerServices* services = frame.LayerServices();
    TaskScheduler* scheduler = services ? services->EffectScheduler() : nullptr;
    if (!handle || !scheduler || !scheduler->Contains(handle)) return nullptr;
    return static_cast<EffectObject*>(handle);
}

std::int32_t TgsFrame::StartNoise(std::int32_t slot, std::int32_t opacity, std::int32_t canvas0,
                                  std::int32_t canvas1) {
    FinishTransition();
    if (!IsSlot(slot)) return 1;
    StopScreenEffect(slot, true);
    TgsScreenEffectSlot& record = m_screenEffects[slot];
    if (SettingByte(kScreenEffectsByte) != 0) {
        const std::int32_t words[4] = {opacity, kNoisePriority, canvas0, canvas1};
        if (CreateLayerEffect(&record.effect, "noise", PageScreen(0), words) != 0) return 2;
    }
    Fill(record, 1, opacity, canvas0, canvas1);
    return 0;
}

std::int32_t TgsFrame::StartQuakeEffect(std::int32_t wave, std::int32_t xAmplitude, std::int32_t yAmplitude,
                                        std::int32_t duration, const char* endScale, std::int32_t fill,
                                        std::int32_t canvas0, std::int32_t canvas1, std::int32_t page,
                                        std::int32_t count) {
    FinishTransition();
    const bool timed = duration > 0;
    std::int32_t slot = -1;
    void** const handle = TimedOrSlotHandle(&Background(page).quakeEffect, &duration, &slot);
    if (!handle) return 1;
    if (SettingByte(kScreenEffectsByte) != 0) {
        const std::int32_t words[9] = {wave, xAmplitude, yAmplitude, duration, Word(endScale),
                                       fill, canvas0,    canvas1,    timed ? count : 0};
        if (CreateLayerEffect(handle, "quake", PageScreen(0), words) != 0) return 2;
    }
    if (!timed) Fill(m_screenEffects[slot], 3, wave, xAmplitude, yAmplitude, fill, canvas0, canvas1);
    return 0;
}

std::int32_t TgsFrame::WaitQuakeEffect(std::int32_t page, bool mayCutShort) {
    return WaitLayerEffect(&Background(page).quakeEffect, mayCutShort);
}

void TgsFrame::StopQuakeEffect(std::int32_t page) { StopLayerEffect(&Background(page).quakeEffect); }

std::int32_t TgsFrame::StartBgRastHaze(std::int32_t page, std::int32_t index, std::int32_t amplitude,
                                       std::int32_t length, std::int32_t period, std::int32_t duration,
                                       std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t edgeFill) {
    FinishTransition();
    if (index < 0 || index > 2) return 1;
    const bool timed = duration > 0;
    std::int32_t slot = -1;
    void** const handle = TimedOrSlotHandle(&Background(page).effect, &duration, &slot);
    if (!handle) return 1;
    if (SettingByte(kScreenEffectsByte) != 0) {
        if (index == 0) {
            const std::int32_t words[8] = {amplitude, length, period, duration, fadeIn, fadeOut, edgeFill, timed};
            if (CreateLayerEffect(handle, "bg_rast", PageScreen(page), words) != 0) return 2;
        } else {
            const char* wave = index == 1 ? "(1,0,10)" : "(1,0,20)";
            const std::int32_t words[8] = {Word(wave), length, period, duration, fadeIn, fadeOut, edgeFill, timed};
            if (CreateLayerEffect(handle, "bg_haze", PageScreen(page), words) != 0) return 3;
        }
    }
    if (!timed) Fill(m_screenEffects[slot], 4 + index, page, amplitude, length, period, fadeOut, edgeFill);
    return 0;
}

// bg_loop and bg_cross count cycles of their period in the duration's place; a timed one is held
// in the front page's handle whatever page it draws on.
std::int32_t TgsFrame::StartBgLoop(std::int32_t page, std::int32_t direction, std::int32_t period,
                                   std::int32_t cycles) {
    FinishTransition();
    const bool timed = cycles > 0;
    std::int32_t slot = -1;
    void** const handle = TimedOrSlotHandle(&Background(0).effect, &cycles, &slot);
    if (!handle) return 1;
    if (SettingByte(kScreenEffectsByte) != 0) {
        const std::int32_t words[4] = {direction, period, cycles, timed};
        if (CreateLayerEffect(handle, "bg_loop", PageScreen(page), words) != 0) return 2;
    }
    if (!timed) Fill(m_screenEffects[slot], 7, page, direction, period);
    return 0;
}

std::int32_t TgsFrame::StartBgCross(std::int32_t period, std::int32_t cycles, std::int32_t mode, std::int32_t page) {
    FinishTransition();
    const bool timed = cycles > 0;
    std::int32_t slot = -1;
    void** const handle = TimedOrSlotHandle(&Background(0).effect, &cycles, &slot);
    if (!handle) return 1;
    if (SettingByte(kScreenEffectsByte) != 0) {
        // Set up on the front page; its page word says which of the two canvases it draws on.
        const std::int32_t words[5] = {period, cycles, mode, PageIndex(page), timed};
        if (CreateLayerEffect(handle, "bg_cross", PageScreen(0), words) != 0) return 2;
    }
    if (!timed) Fill(m_screenEffects[slot], 10, period, mode, page);
    return 0;
}

std::int32_t TgsFrame::StartScreenParts(const char* file, std::int32_t priority, std::int32_t page,
                                        std::int32_t slot, std::int32_t canvas0, std::int32_t canvas1,
                                        std::int32_t intoPictures) {
    FinishTransition();
    if (!file || slot > 2) return 1;
    const bool both = page >= 2;
    const std::int32_t shown = both ? 0 : page;
    const bool timed = slot < 0;
    void** handle = nullptr;
    if (timed) {
        if (canvas1) return 2;
        handle = &Background(shown).effect;
        StopLayerEffect(handle);
    } else {
        if (std::strlen(file) >= kSlotNameLimit) return 3;
        StopScreenEffect(slot, true);
        handle = &m_screenEffects[slot].effect;
    }
    if (SettingByte(kScreenEffectsByte) != 0 && !(timed && IsSkipping())) {
        const double unscaled = 1.0;
        std::int32_t scale[2];
        std::memcpy(scale, &unscaled, sizeof scale);
        const std::int32_t words[12] = {Word(file),   0,     0,        priority, timed ? 0 : 1, scale[0],
                                        scale[1],     timed, intoPictures, both,  canvas0,      canvas1};
        if (CreateLayerEffect(handle, "sp_parts", PageScreen(shown), words) != 0) return 4;
    }
    if (!timed) {
        Fill(m_screenEffects[slot], 9, priority, canvas0, canvas1, both ? 2 : page, intoPictures);
        CopySlotName(m_screenEffects[slot], file);
    }
    return 0;
}

std::int32_t TgsFrame::StartWeather(std::int32_t slot, std::int32_t index, std::int32_t count,
                                    std::int32_t randomStart, const char* speed, std::int32_t canvas0,
                                    std::int32_t canvas1) {
    static const char* const kNames[4] = {"paper", "light", "snow", "rain"};
    FinishTransition();
    if (index < 0 || index > 3 || !IsSlot(slot) || (speed && std::strlen(speed) >= kSlotNameLimit)) return 1;
    StopScreenEffect(slot, true);
    TgsScreenEffectSlot& record = m_screenEffects[slot];
    if (SettingByte(kScreenEffectsByte) != 0) {
        const std::int32_t words[7] = {count, kWeatherPriority, kWeatherSpread, randomStart, Word(speed),
                                       canvas0, canvas1};
        if (CreateLayerEffect(&record.effect, kNames[index], PageScreen(0), words) != 0) return 2;
    }
    Fill(record, 11 + index, count, canvas0, canvas1);
    CopySlotName(record, speed);
    return 0;
}

std::int32_t TgsFrame::ChangeScreenEffect(std::int32_t slot, std::int32_t a, std::int32_t b) {
    FinishTransition();
    if (!IsSlot(slot)) return 1;
    TgsScreenEffectSlot& record = m_screenEffects[slot];
    EffectObject* effect = LiveEffect(*this, record.effect);
    if (!effect) return 1;
    std::int32_t result = 0;
    if (record.kind == 1) {
        result = effect->ChangeParamsV(a, b);
    } else if (record.kind == 9 || record.kind > 10) {
        result = effect->ChangeParamsV(1, a, b);
    } else {
        return 2;
    }
    record.p[1] = a;
    record.p[2] = b;
    return result;
}

std::int32_t TgsFrame::StopScreenEffect(std::int32_t slot, bool atOnce) {
    if (!IsSlot(slot)) return 1;
    TgsScreenEffectSlot& record = m_screenEffects[slot];
    const std::int32_t kind = record.kind;
    const std::int32_t wave = record.p[0];
    void* const effect = record.effect;
    record = TgsScreenEffectSlot{};
    record.effect = effect;
    // The noise and a motion script have no end of their own, nor has a jittering quake: those
    // stop at once, as everything does when asked to.
    if (atOnce || kind < 3 || (kind == 3 && wave == 0)) {
        StopLayerEffect(&record.effect);
        return 0;
    }
    EffectObject* live = LiveEffect(*this, record.effect);
    if (!live) {
        record.effect = nullptr;
        return 1;
    }
    // Asked to wind down, the effect stays in the handle until it ends.
    return live->ChangeParamsV(0);
}

std::int32_t TgsFrame::WaitScreenEffect(std::int32_t slot, bool mayCutShort) {
    if (!IsSlot(slot)) return 0;
    if (m_screenEffects[slot].kind != 0) {
        // A persistent effect never ends by itself.
        StopScreenEffect(slot, true);
        return 0;
    }
    return WaitLayerEffect(&m_screenEffects[slot].effect, mayCutShort);
}
