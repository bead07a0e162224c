#include "effects/transitions/trans_callback_base.h"

#include <cstdarg>
#include <optional>

#include "effects/interfaces/effect_real_word.h"
#include "effects/interfaces/effect_word_resolver.h"
#include "effects/objects/effect_base.h"
#include "effects/transitions/transition_draw.h"
#include "framework/runtime/time_span.h"
#include "graphics/interfaces/screen_buffer.h"

std::uint32_t ClockProgress(TimeSpan along, std::uint32_t range, TimeSpan span) {
    if (span.Ms() == 0) return range;
    const std::uint64_t progress = static_cast<std::uint64_t>(along.Ms()) * range / span.Ms();
    return progress > range ? range : static_cast<std::uint32_t>(progress);
}

TimeSpan TransCallbackBase::Duration(TimeSpan::Endless endless) const {
    const std::optional<TimeSpan> span =
        TimeSpan::FromWord(static_cast<std::int32_t>(m_duration), endless);
    return span ? *span : TimeSpan::Zero();
}

std::int32_t XM_CDECL TransCallbackBase::SetupV(ScreenBuffer* target, ...) {
    va_list words;
    va_start(words, target);  // not kept: it only finds where the words after target begin.
    // The variable arguments are the parameter words, laid out as an array on the stack.
    const std::int32_t* params = reinterpret_cast<const std::int32_t*>(words);
    va_end(words);
    return Setup(target, params);
}

std::int32_t TransCallbackBase::CheckCommon(ScreenBuffer* target, const std::int32_t* params,
                                            bool durationNeeded) {
    if (!params || !target) return kTransSetupBadParameters;
    // A duration the span refuses (a negative one would be read as weeks): the script gave a
    // wrong word.
    if (!TimeSpan::FromWord(params[0]) || (durationNeeded && params[0] == 0)) return kTransSetupBadParameters;
    if (target->Depth() != 32) return kTransSetupBadTarget;
    m_duration = static_cast<std::uint32_t>(params[0]);
    return kTransSetupOk;
}

bool TransCallbackBase::StartIfFirst(std::uint32_t now) {
    if (!m_firstFrame) return false;
    m_firstFrame = false;
    m_startTime = now;
    return true;
}

std::uint32_t TransCallbackBase::Advance(std::uint32_t now, std::uint32_t range) {
    if (StartIfFirst(now)) return 0;
    return static_cast<std::uint32_t>(ElapsedAt(now).Fraction(Duration(), range));
}

double ReadParameterReal(std::int32_t word, double absent) {
    // Through the resolver, which checks a script's word before anything is read.
    const char* text = EffectWords()->Text(static_cast<std::uint32_t>(word));
    if (!text) return absent;
    while (*text == ' ' || *text == '\t') ++text;
    return ReadEffectRealText(text, absent);
}
