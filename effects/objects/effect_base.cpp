/*
 * Holds what the effects share: forwarding variadic Setup words, counting an effect as busy, and
 * reading real numbers from words that refer to text. OnCreated and the destructor work as a pair
 * through m_busyState, so the end hook runs only for an effect whose begin hook ran. The random
 * generator is a shared pointer that is set from outside and not deleted here.
 */
#include "effects/objects/effect_base.h"

#include <cstdlib>
#include <string>

#include "effects/interfaces/effect_runs_until_stopped.h"
#include "effects/interfaces/effect_word_resolver.h"
#include "framework/plugins/plugin_module.h"
#include "framework/util/kind_taken.h"
#include "graphics/sprites/canvas.h"  // completes the screen core's members
#include "graphics/surfaces/screen_core.h"

namespace {

SubtractiveRandom* g_effectRandom = nullptr;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t XM_CDECL EffectBase::SetupV(TaskScheduler* scheduler, ScreenBuffer* target, ...) {
    va_list words;
    va_start(words, target);  // not kept: it only finds where the words after target begin.
    // This relies on the variadic arguments lying in memory as consecutive 32-bit words. They
    // belong to this call, so params must not be used after it returns.
    const std::int32_t* params = reinterpret_cast<const std::int32_t*>(words);
    va_end(words);
    return Setup(scheduler, target, params);
}

void XM_METHOD EffectBase::OnCreated() {
    // State 1 means not yet counted and 2 means counted, so a second call does nothing. Without a
    // begin hook the state stays 1 and the destructor skips the end hook.
    if (m_busyState != 1 || !g_effectBeginHook) return;
    g_effectBeginHook();
    m_busyState = 2;
}

EffectBase::~EffectBase() {
    if (m_busyState == 2 && g_effectEndHook) g_effectEndHook();
    m_busyState = 0;
}

SubtractiveRandom* EffectRandom() { return g_effectRandom; }
void SetEffectRandom(SubtractiveRandom* generator) { g_effectRandom = generator; }

double ReadEffectReal(std::int32_t word, double absent) {
    // Through the resolver: a script's word is checked before it is read.
    return ReadEffectRealText(EffectWords()->Text(static_cast<std::uint32_t>(word)), absent);
}

bool ReadEffectRealWord(std::int32_t word, double absent, double* value) {
    const char* const text = EffectWords()->Text(static_cast<std::uint32_t>(word));
    // A word that is not 0 but yields no text is refused, and *value stays unchanged.
    // ReadEffectReal gives the absent value in that case.
    if (word != 0 && !text) return false;
    *value = ReadEffectRealText(text, absent);
    return true;
}

double ReadEffectRealText(const char* text, double absent) {
    if (!text) return absent;
    // Only the accepted form is handed to strtod (which would also take "inf", "nan" and
    // hexadecimal text).
    std::string accepted;
    const char* p = text;
    if (*p == '+' || *p == '-') accepted += *p++;
    bool digits = false;
    while (IsDigit(*p)) accepted += *p++, digits = true;
    if (*p == '.') {
        accepted += *p++;
        while (IsDigit(*p)) accepted += *p++, digits = true;
    }
    // Text without a number gives 0.0, not the absent value. Leading blanks are not skipped, so "
    // 5" gives 0.0 too, while "1.5x" gives 1.5.
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-') exponent += *q++;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) exponent += *q++;
            accepted += exponent;
        }
    }
    return std::strtod(accepted.c_str(), nullptr);
}

bool EffectRunsUntilStopped(EffectObject* effect) {
    // The dynamic_cast reads the object's run-time type, so it is tried only on objects that pass
    // this test.
    if (!IsProgramsOwnObject(effect)) return false;
    const EffectBase* const own = lookup_report::KindTaken(effect, dynamic_cast<const EffectBase*>(effect));
    return own && own->RunsUntilStopped();
}
