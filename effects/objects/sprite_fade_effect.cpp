/*
 * Two opacity effects that the scheduler drives by calling Step with the clock. The first holds an
 * array of independent entries: Setup sizes it, SetSprite fills it, each Step moves the filled
 * entries on and clears the finished ones, and a step that finds no filled entry ends the run. The
 * second fades the two sprites' own opacities, or, when their clipped bounds overlap on the
 * target, hides both and mixes their pictures in one working sprite. Both take their start time
 * from a step and not from Setup, so a late first step cuts nothing off the fade.
 */
#include "effects/objects/sprite_fade_effect.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "effects/interfaces/effect_word_resolver.h"
#include "effects/motion/easing.h"
#include "framework/runtime/time_span.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/surface.h"
#include "graphics/sprites/canvas.h"  // completes the screen core's members
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/screen_core.h"

namespace {

// Works in double, so even the distance between two far-apart positions cannot overflow. The
// result is cut toward zero: from 255 to 0 at h = 0.5 gives 127.5, so 127.
std::int32_t Between(std::int32_t from, std::int32_t to, double h) {
    return static_cast<std::int32_t>(h * (static_cast<double>(to) - from) + from);
}

}  // namespace

// --- sp_fade ---

SpriteFadeEffect::SpriteFadeEffect() = default;

SpriteFadeEffect::~SpriteFadeEffect() { StopRunning(); }

// The counterpart of the begin hook in SetSprite. Clearing m_running makes a second call do
// nothing, so Complete, Step and the destructor can each call it and the end hook still goes out
// once for a run.
void SpriteFadeEffect::StopRunning() {
    if (m_running && m_counted && g_effectEndHook) g_effectEndHook();
    m_running = false;
}

std::int32_t XM_METHOD SpriteFadeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer*,
                                               const std::int32_t* params) {
    if (!scheduler || !params || params[0] < 1) return 1;
    // A count whose entries would not fit the address space is refused before the product
    // can wrap.
    const auto count = static_cast<std::size_t>(params[0]);
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(Entry)) return -1;
    std::unique_ptr<Entry[]> entries(new (std::nothrow) Entry[count]);
    if (!entries) return -1;
    // The new array stays local until the scheduler has agreed, so a refusal leaves the old
    // entries in place. An effect that is already queued is accepted too, which lets Setup replace
    // the entries of a live one.
    const std::int32_t joined = scheduler->Add(this);
    if (joined != TaskScheduler::kAdded && joined != TaskScheduler::kAlreadyQueued) return 3;
    // Must come before m_counted is overwritten: whether the old run owes an end hook depends on
    // the old flag.
    StopRunning();
    m_entries = std::move(entries);
    m_count = params[0];
    m_autoFinish = params[1];
    m_counted = params[2] != 0;
    return 0;
}

std::int32_t SpriteFadeEffect::SetSprite(std::int32_t n, Sprite* sprite, bool fadeIn,
                                         const SpanInParts<2>& delayAndFade, bool move,
                                         std::int32_t x, std::int32_t y, double exponent) {
    if (n < 0 || n >= m_count || !sprite) return 1;
    Entry& entry = m_entries[n];
    // Refilling a busy entry drops its old timing and its started mark; the new fade sets out from
    // the opacity the sprite has now.
    entry = Entry{};
    entry.sprite = sprite;
    if (sprite->IsVisible()) {
        entry.startOpacity = sprite->Alpha();
    } else {
        entry.startOpacity = 0;
        // Step makes the sprite visible before it first changes the opacity, so a hidden sprite
        // has to be at 0 by then or it would flash up.
        sprite->SetAlpha(0);
    }
    entry.targetOpacity = fadeIn ? 255 : 0;
    // Keeps the speed of a full fade. A fade-in from 55 with a full duration of 1000 ms has 200 of
    // 255 to go and gets 200 / 255.0 * 1000 = 784 ms.
    const std::uint32_t distance = fadeIn ? 255u - entry.startOpacity : entry.startOpacity;
    // The share of a full fade that the opacity has to go, no longer than the full fade.
    const TimeSpan duration = delayAndFade.Part(1);
    const double full = duration.IsZero() ? 1.0 : static_cast<double>(duration.Ms());
    entry.duration = *TimeSpan::FromWord(static_cast<std::int32_t>(distance / 255.0 * full));
    entry.delay = delayAndFade.Part(0);
    entry.move = move;
    if (move) {
        entry.startX = sprite->X();
        entry.startY = sprite->Y();
    }
    entry.targetX = x;
    entry.targetY = y;
    entry.exponent = exponent;
    // Only the entry that starts a run calls the begin hook; entries filled while it lasts join it
    // uncounted.
    if (!m_running) {
        m_running = true;
        if (m_counted && g_effectBeginHook) g_effectBeginHook();
    }
    return 0;
}

// A faded-out sprite ends hidden but at opacity 255, so whoever shows it again later gets the full
// picture and not an invisible one.
void SpriteFadeEffect::EndEntry(Entry& entry) {
    Sprite* sprite = entry.sprite;
    sprite->SetAlpha(255);
    if (entry.targetOpacity == 0) sprite->SetVisible(0);
    if (entry.move) sprite->SetPosition(entry.targetX, entry.targetY);
    entry = Entry{};
}

void SpriteFadeEffect::Complete() {
    for (std::int32_t i = 0; i < m_count; ++i)
        if (m_entries[i].sprite) EndEntry(m_entries[i]);
    StopRunning();
}

std::int32_t XM_METHOD SpriteFadeEffect::Step(std::uint32_t word) {
    const TimePoint now = TimePoint::FromClock(word);
    // Before the first SetSprite this answers 0 and not m_autoFinish, so an effect that is set up
    // but not yet filled is not ended early.
    if (!m_running) return 0;
    bool any = false;
    for (std::int32_t i = 0; i < m_count; ++i) {
        Entry& entry = m_entries[i];
        if (!entry.sprite) continue;
        // Set for an entry that finishes in this very step as well, so the run ends only at the
        // next step, which finds nothing left.
        any = true;
        // The first step only stamps the time. A sprite without a delay appears here at its start
        // opacity; a delayed one waits until the delay is over.
        if (!entry.started) {
            entry.started = true;
            entry.startTime = now;
            if (entry.delay.IsZero()) entry.sprite->SetVisible(1);
            continue;
        }
        Elapsed d = now.Since(entry.startTime);
        if (!entry.delay.IsZero()) {
            // The entry starts once its delay has passed, a step after the delay's end at least.
            const TimePoint delayEnd = entry.startTime.After(entry.delay);
            if (!d.Reached(entry.delay) || now.Since(delayEnd).IsNone()) continue;
            // Counts the fade from the end of the delay and not from this step, so a late step
            // does not stretch it: with a delay of 500 ms and a step at 520 ms the fade is already
            // 20 ms in. The zero delay marks the wait as done.
            entry.startTime = delayEnd;
            d = now.Since(entry.startTime);
            entry.delay = TimeSpan::Zero();
            entry.sprite->SetVisible(1);
        }
        // An entry without any way to go (a fade-in from 255) is at its target at once.
        const double t = d.Part(entry.duration);
        entry.sprite->SetAlpha(
            static_cast<std::uint8_t>(Between(entry.startOpacity, entry.targetOpacity, t)));
        // The exponent bends only the movement; the opacity above runs linearly in time.
        if (entry.move) {
            const double h = EaseFraction(t, entry.exponent);
            entry.sprite->SetPosition(Between(entry.startX, entry.targetX, h),
                                      Between(entry.startY, entry.targetY, h));
        }
        if (d.Reached(entry.duration)) {
            // The moving sprite is already at its target; a fade-out sprite is put away.
            if (entry.targetOpacity == 0) {
                // Hidden first, then set back to 255, so the restored opacity is not seen.
                entry.sprite->SetVisible(0);
                entry.sprite->SetAlpha(255);
            }
            // The null sprite marks the entry as free; later steps skip it and SetSprite may fill
            // it again.
            entry = Entry{};
        }
    }
    if (any) return 0;
    StopRunning();
    return m_autoFinish;
}

std::int32_t XM_METHOD SpriteFadeEffect::ChangeParams(const std::int32_t* params) {
    if (!params) return 1;
    // Decided before the other words are read, so a request to complete needs no valid sprite or
    // times.
    if (params[0] <= 0) {
        Complete();
        return 0;
    }
    // A duration or delay the span refuses (a negative one would be read as weeks), or the two
    // together past the longest span.
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(params[3]);
    const std::optional<TimeSpan> delay = TimeSpan::FromWord(params[4]);
    if (!duration || !delay) return 1;
    const std::optional<SpanInParts<2>> delayAndFade = SpanInParts<2>::Of({*delay, *duration});
    if (!delayAndFade) return 1;
    // A word that names no sprite comes back as null, which SetSprite turns into answer 1.
    Sprite* sprite = EffectWords()->ImageSprite(static_cast<std::uint32_t>(params[2]));
    return SetSprite(params[1], sprite, params[0] == 1, *delayAndFade, params[5] != 0, params[6],
                     params[7], static_cast<double>(params[8]));
}

// --- sp_cfade ---

SpriteCrossFadeEffect::SpriteCrossFadeEffect() = default;

SpriteCrossFadeEffect::~SpriteCrossFadeEffect() {
    // m_owned is set only once Setup has succeeded; after a refusal the sprites still belong to
    // the caller and are not touched here.
    if (m_owned && m_old) {
        // The picture taken over, not whatever the sprite shows now.
        SurfaceDelete(m_oldPicture);
        delete m_old;
    }
}

std::int32_t XM_METHOD SpriteCrossFadeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                                    const std::int32_t* params) {
    // A duration the span refuses (a negative one would be read as weeks).
    if (!scheduler || !params || !TimeSpan::FromWord(params[3])) return 1;
    // A word of 0 leaves its sprite null and is allowed; a word that is not 0 must name an image
    // sprite.
    Sprite* fresh = nullptr;
    Sprite* old = nullptr;
    if (params[0] && !(fresh = EffectWords()->ImageSprite(static_cast<std::uint32_t>(params[0]))))
        return 2;
    if (params[1] && !(old = EffectWords()->ImageSprite(static_cast<std::uint32_t>(params[1]))))
        return 2;
    // The old sprite and its picture become the effect's to delete: one whose owner cannot give
    // them away is refused as a wrong word.
    if (old && !EffectWords()->CanTakeOver(old)) return 2;
    PicturePart oldPart, newPart;
    bool oldShows = old && ShownPicture(*old, &oldPart);
    bool newShows = fresh && ShownPicture(*fresh, &newPart);
    if (!oldShows && !newShows) return 3;
    bool combined = false;
    RECT u = {}, o = {}, n = {};
    if (oldShows && newShows) {
        if (!fresh->List() || !target) return 4;
        Image* image = target->GetImage();
        if (!image || !image->Bits()) return 5;
        old->GetBounds(&o);
        fresh->GetBounds(&n);
        // The unclipped bounds are kept because the amount clipped off each side has to be taken
        // off the source rectangles below.
        const RECT oldBounds = o, newBounds = n;
        oldShows = image->ClipToClipRect(&o);
        newShows = image->ClipToClipRect(&n);
        // The edges are half-open, so sprites that only touch do not overlap: an old one spanning
        // 0 to 100 and a new one starting at 100 are faded separately.
        combined = oldShows && newShows && o.left < n.right && n.left < o.right &&
                   o.top < n.bottom && n.top < o.bottom;
        if (combined) {
            u = RECT{std::min(o.left, n.left), std::min(o.top, n.top), std::max(o.right, n.right),
                     std::max(o.bottom, n.bottom)};
            // Moves the source by what was clipped: bounds starting at -20 and clipped to 0 push
            // the source 20 pixels to the right, so the remaining pixels keep their place on
            // screen.
            oldPart.source.left += o.left - oldBounds.left;
            oldPart.source.top += o.top - oldBounds.top;
            oldPart.source.right = oldPart.source.left + (o.right - o.left);
            oldPart.source.bottom = oldPart.source.top + (o.bottom - o.top);
            newPart.source.left += n.left - newBounds.left;
            newPart.source.top += n.top - newBounds.top;
            newPart.source.right = newPart.source.left + (n.right - n.left);
            newPart.source.bottom = newPart.source.top + (n.bottom - n.top);
            // From here o and n are relative to the union's corner, which is the working picture's
            // origin.
            OffsetRect(&o, -u.left, -u.top);
            OffsetRect(&n, -u.left, -u.top);
        }
    }
    // The working picture reads the new sprite's own picture at every step; the old one's
    // becomes the effect's, and a rendered picture is kept by its share.
    if (combined && newPart.picture) EffectWords()->KeepSurface(newPart.picture);
    if (combined &&
        !m_working.Create(oldPart, newPart, o, n, u.right - u.left, u.bottom - u.top, 0, 0,
                          fresh->List(), static_cast<std::uint32_t>(params[2]), u.left, u.top)) {
        return 7;
    }
    // Unlike the entry fade, this one takes an already queued answer as a refusal. Ownership
    // changes hands only below this point, so there is just the working picture to clear away.
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        m_working.Clear();
        return 6;
    }
    if (fresh) fresh->SetVisible(0);
    m_new = fresh;
    m_old = old;
    m_owned = true;
    if (old) {
        m_oldPicture = old->GetImage();
        EffectWords()->TakeOver(old);
    }
    m_oldShows = oldShows;
    m_newShows = newShows;
    m_combined = combined;
    // Checked above: a length the span takes (0 counts as 1 ms).
    const TimeSpan duration = *TimeSpan::FromWord(params[3]);
    m_duration = duration.IsZero() ? TimeSpan::Of<1>() : duration;
    m_firstStep = true;
    m_last = 0;
    if (params[4]) OnCreated();
    return 0;
}

std::int32_t XM_METHOD SpriteCrossFadeEffect::Step(std::uint32_t now) {
    if (!m_owned) return 1;
    // Both changes of visibility fall in one step, so there is no moment without a picture. A new
    // sprite fading on its own gets opacity 0 before it is shown.
    if (m_firstStep) {
        m_firstStep = false;
        m_start = TimePoint::FromClock(now);
        if (m_combined) {
            m_old->SetVisible(0);
            m_working.WorkingSprite()->SetVisible(1);
        } else if (m_new) {
            m_new->SetAlpha(0);
            m_new->SetVisible(1);
        }
    }
    const Elapsed elapsed = TimePoint::FromClock(now).Since(m_start);
    if (!elapsed.Reached(m_duration)) {
        Render(elapsed);
        return 0;
    }
    Complete();
    return -1;
}

void SpriteCrossFadeEffect::Render(Elapsed elapsed) {
    // Half of the duration gives 127: the new sprite gets 127 and the old one 128, so the two
    // always add up to 255.
    const auto b = static_cast<std::uint8_t>(elapsed.Part(m_duration) * 255.0);
    // Steps come more often than the byte changes; over 2550 ms it moves about every 10 ms, and
    // the steps between need no drawing.
    if (b == m_last) return;
    m_last = b;
    if (m_combined) {
        m_working.Render(b);
        return;
    }
    if (m_oldShows) m_old->SetAlpha(static_cast<std::uint8_t>(255 - b));
    if (m_newShows) m_new->SetAlpha(b);
}

// Sets the end state outright and not from the progress, so Finish may call it at any point. The
// old sprite is only hidden here; the destructor deletes it.
void XM_METHOD SpriteCrossFadeEffect::Complete() {
    if (!m_owned) return;
    if (m_combined) {
        m_old->SetVisible(0);
        m_working.WorkingSprite()->SetVisible(0);
        m_new->SetVisible(1);
        return;
    }
    if (m_oldShows) m_old->SetVisible(0);
    if (m_newShows) {
        // Needed only on this path: in the combined case the new sprite's own opacity was never
        // changed.
        m_new->SetAlpha(255);
        m_new->SetVisible(1);
    }
}
