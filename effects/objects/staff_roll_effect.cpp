#include "effects/objects/staff_roll_effect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <new>

#include "effects/interfaces/effect_word_resolver.h"
#include "framework/files/file_stream.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/util/arg_tokenizer.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/text/antialias_font.h"

namespace {

StaffMusic* g_staffMusic = nullptr;

constexpr std::uint32_t kLineCapacity = 512;
const char kDefaultFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

// The fields after a keyword, separated by blanks or commas. A field that is empty (a comma at
// once) or missing keeps the value it is read into.
class Fields {
public:
    explicit Fields(const char* text) : m_p(text) {}

    // false for an empty or missing field; the cursor is then past its comma.
    bool Present() {
        SkipBlanks();
        if (*m_p == ',') {
            ++m_p;
            return false;
        }
        return *m_p != '\0';
    }
    void Integer(std::int32_t* value) {
        if (!Present()) return;
        ArgTokenizer tokens(m_p);
        if (tokens.ReadInteger(value) != 0) tokens.SkipWord();  // not a number: keeps the value
        m_p = tokens.Cursor();
        EndField();
    }
    template <class T>
    void Number(T* value) {
        std::int32_t word = static_cast<std::int32_t>(*value);
        Integer(&word);
        *value = static_cast<T>(word);
    }
    // 0 read; 1 empty or missing; otherwise ReadQuotedString's code (2 no opening quote,
    // 3 too long, 4 no closing quote), with the rest of the field skipped.
    std::int32_t Quoted(char* buffer, std::uint32_t size) {
        if (!Present()) return 1;
        ArgTokenizer tokens(m_p);
        const std::int32_t code = tokens.ReadQuotedString(buffer, size, false);
        if (code != 0) tokens.SkipWord();
        m_p = tokens.Cursor();
        EndField();
        return code;
    }

private:
    void SkipBlanks() {
        while (*m_p == ' ' || *m_p == '\t') ++m_p;
    }
    void EndField() {
        SkipBlanks();
        if (*m_p == ',') ++m_p;
    }
    const char* m_p;
};

// Failures that end the parse with their code.
struct LayoutError {
    std::int32_t code;
};

// A length the script gives (the roll's duration, a group's fades, the hold and the fade at the
// end), checked as it is read: one the span refuses would hold the roll, and a wait on it, for
// weeks.
std::uint32_t LengthOf(std::int32_t word) {
    const std::optional<TimeSpan> span = TimeSpan::FromWord(word);
    if (!span) throw LayoutError{12};
    return span->Ms();
}

std::uint32_t LengthOrNone(std::uint32_t ms) {
    const std::optional<TimeSpan> span =
        ms > TimeSpan::kLongestMs ? std::nullopt : TimeSpan::FromWord(static_cast<std::int32_t>(ms));
    return span ? span->Ms() : 0;
}

// A text rendered with the font into a new 32-bit image with alpha; false when it cannot be.
bool RenderText(AntialiasFont& font, const char* text, Image& image) {
    std::int32_t size[2] = {0, 0};
    if (font.TextExtent(text, size, nullptr, nullptr, true, nullptr) <= 0) return false;
    if (size[0] <= 0 || size[1] <= 0 || image.Create(size[0], size[1], 32, 0) != 0) return false;
    image.FillValue(0, nullptr);
    image.SetHasAlpha(true);
    RECT rect;
    return font.DrawText(&image, 0, 0, text, &rect, nullptr) == 0;
}

}  // namespace

StaffMusic* StaffRollMusic() { return g_staffMusic; }
void SetStaffRollMusic(StaffMusic* music) { g_staffMusic = music; }

void StaffRollEffect::Clear() {
    m_lines.clear();
    m_groups.clear();
}

std::int32_t StaffRollEffect::LoadLayout(const char* name, Canvas* canvas) {
    Clear();
    m_height = 0;
    m_duration = m_hold = m_fade = 0;
    m_finishWhenDone = 1;
    m_bgmName.clear();
    std::int32_t code = -1;
    try {
        code = canvas ? ParseLines(name, canvas) : -1;
        // The roll, the hold and the fade at the end are one length, refused as one of them past
        // a day is.
        if (code == 0 && !Whole(m_duration)) code = 12;
    } catch (const LayoutError& error) {
        code = error.code;
    } catch (const std::exception&) {
        code = -1;
    }
    if (code != 0) Clear();
    return code;
}

// The layout script's state as its lines are read: the font, the placement rules and the
// position in the roll, with one step per keyword.
class StaffRollEffect::LayoutReader {
public:
    LayoutReader(StaffRollEffect& roll, Canvas& canvas) : m_roll(roll), m_canvas(canvas) {
        std::copy(kDefaultFace, kDefaultFace + sizeof(kDefaultFace), m_face);
        MakeFont();
        ApplyColour();
    }

    // false for an unknown keyword.
    bool ReadKeywordLine(ArgTokenizer& tokens, const char* p) {
        if (tokens.MatchKeyword("init")) {
            ReadInit(Fields(tokens.Cursor()));
        } else if (tokens.MatchKeyword("font")) {
            ReadFont(Fields(tokens.Cursor()));
        } else if (tokens.MatchKeyword("layout")) {
            Fields fields(tokens.Cursor());
            fields.Integer(&m_xOffset);
            fields.Integer(&m_alignment);
        } else if (tokens.MatchKeyword("text") || tokens.MatchKeyword("gtext")) {
            // A failed MatchKeyword leaves the cursor on the keyword for the second test.
            ReadText(Fields(tokens.Cursor()), p[0] == 'g');
        } else if (tokens.MatchKeyword("laygrp")) {
            Fields fields(tokens.Cursor());
            fields.Integer(&m_groupOffset);
            fields.Integer(&m_groupLength);
            fields.Integer(&m_groupFadeIn);
            fields.Integer(&m_groupFadeOut);
            fields.Integer(&m_groupPriority);
            LengthOf(m_groupFadeIn);
            LengthOf(m_groupFadeOut);
        } else if (tokens.MatchKeyword("grp")) {
            ReadGroup(Fields(tokens.Cursor()));
        } else if (tokens.MatchKeyword("egrp")) {
            ReadGroupEnd(Fields(tokens.Cursor()));
        } else if (tokens.MatchKeyword("end")) {
            Fields fields(tokens.Cursor());
            fields.Integer(&m_endGap);
            std::int32_t hold = static_cast<std::int32_t>(m_roll.m_hold);
            std::int32_t fade = static_cast<std::int32_t>(m_roll.m_fade);
            fields.Integer(&hold);
            fields.Integer(&fade);
            m_roll.m_hold = LengthOf(hold);
            m_roll.m_fade = LengthOf(fade);
            fields.Number(&m_roll.m_finishWhenDone);
        } else {
            return false;
        }
        return true;
    }

    // The roll's height, and the end of a last group left open.
    void Finish() {
        m_roll.m_height = m_cursor + m_lastHeight + m_endGap;
        std::vector<std::unique_ptr<StaffGroup>>& groups = m_roll.m_groups;
        if (!groups.empty() && groups.back()->endPosition == -1) {
            groups.back()->endPosition = m_roll.m_height;
            SetSpan(*groups.back());
        }
    }

private:
    static void SetSpan(StaffGroup& group) { group.span = group.endPosition - group.startPosition; }

    void ApplyColour() {
        m_font.colour[0] = static_cast<std::uint8_t>(m_colour >> 16);
        m_font.colour[1] = static_cast<std::uint8_t>(m_colour >> 8);
        m_font.colour[2] = static_cast<std::uint8_t>(m_colour);
    }
    void MakeFont() {
        if (m_font.SetFont(m_fontSize, m_bold != 0, 0, m_face) != 0) throw LayoutError{-1};
        m_font.SetLevel(static_cast<std::uint8_t>(m_level));
    }
    void AddSprite(Sprite& sprite, Image& image, std::uint32_t priority) {
        if (sprite.SetImage(&image, nullptr, 0, 0) != 0) throw LayoutError{-1};
        if (m_canvas.Sprites().Add(&sprite, priority, 0) != 0) throw LayoutError{-1};
    }

    void ReadInit(Fields fields) {
        std::int32_t duration = static_cast<std::int32_t>(m_roll.m_duration);
        fields.Integer(&duration);
        m_roll.m_duration = LengthOf(duration);
        char music[kLineCapacity];
        if (fields.Quoted(music, sizeof(music)) == 0) m_roll.m_bgmName = music;
    }

    // The font is made again only when its face, size, weight or level changed.
    void ReadFont(Fields fields) {
        bool remake = false;
        char newFace[32];
        const std::int32_t faceCode = fields.Quoted(newFace, sizeof(newFace));
        if (faceCode == 0) {
            std::copy(newFace, newFace + sizeof(newFace), m_face);
            remake = true;
        } else if (faceCode != 1) {
            throw LayoutError{4};
        }
        const std::int32_t before[3] = {m_fontSize, m_bold, m_level};
        fields.Integer(&m_fontSize);
        fields.Integer(&m_colour);
        fields.Integer(&m_bold);
        fields.Integer(&m_level);
        remake = remake || before[0] != m_fontSize || before[1] != m_bold || before[2] != m_level;
        if (remake) MakeFont();
        ApplyColour();
    }

    // A "text" line renders its text with the font, a "gtext" line loads a picture.
    void ReadText(Fields fields, bool picture) {
        std::int32_t x = 0;
        std::int32_t advance = 0;
        fields.Integer(&x);
        fields.Integer(&advance);
        char text[kLineCapacity];
        if (fields.Quoted(text, sizeof(text)) != 0) throw LayoutError{picture ? 7 : 5};
        auto staffLine = std::make_unique<StaffLine>();
        if (picture) {
            if (staffLine->image.Load(text, nullptr, 0, 0) != 0 || !staffLine->image.Bits())
                throw LayoutError{8};
        } else if (!RenderText(m_font, text, staffLine->image)) {
            throw LayoutError{6};
        }
        const std::int32_t width = staffLine->image.Width();
        std::int32_t left = 0;
        switch (m_alignment) {
            case 0: left = m_xOffset; break;
            case 1: left = m_xOffset + ((kCentreWidth - width - m_xOffset) >> 1); break;
            case 2: left = m_xOffset - width; break;
            default: break;
        }
        staffLine->x = x + left;
        staffLine->layoutY = m_cursor + advance;
        AddSprite(staffLine->sprite, staffLine->image, 0);
        if (!picture) staffLine->sprite.SetBlendMode(2);
        staffLine->sprite.SetPosition(staffLine->x, staffLine->layoutY);
        m_cursor += advance;
        m_lastHeight = staffLine->image.Height();
        m_roll.m_lines.push_back(std::move(staffLine));
    }

    // A group opened without a length ends where the next one starts.
    void ReadGroup(Fields fields) {
        auto group = std::make_unique<StaffGroup>();
        fields.Integer(&group->startX);
        fields.Integer(&group->startY);
        char file[kLineCapacity];
        if (fields.Quoted(file, sizeof(file)) != 0) throw LayoutError{9};
        if (group->image.Load(file, nullptr, 0, 0) != 0 || !group->image.Bits())
            throw LayoutError{10};
        group->endX = group->startX;
        group->endY = group->startY;
        std::int32_t opacity = 255;
        fields.Integer(&group->endX);
        fields.Integer(&group->endY);
        fields.Integer(&opacity);
        group->maxOpacity = static_cast<std::uint8_t>(opacity);
        group->startPosition = m_cursor + m_groupOffset;
        group->endPosition = m_groupLength >= 0 ? group->startPosition + m_groupLength : -1;
        if (group->endPosition >= 0) SetSpan(*group);
        group->fadeIn = LengthOf(m_groupFadeIn);
        group->fadeOut = LengthOf(m_groupFadeOut);
        std::vector<std::unique_ptr<StaffGroup>>& groups = m_roll.m_groups;
        if (!groups.empty() && groups.back()->endPosition == -1) {
            StaffGroup& earlier = *groups.back();
            earlier.endPosition = group->startPosition;
            SetSpan(earlier);
        }
        AddSprite(group->sprite, group->image, static_cast<std::uint32_t>(m_groupPriority));
        group->sprite.SetVisible(0);
        group->sprite.SetAlpha(0);
        group->sprite.SetPosition(group->startX, group->startY);
        groups.push_back(std::move(group));
    }

    void ReadGroupEnd(Fields fields) {
        std::int32_t offset = 0;
        fields.Integer(&offset);
        std::vector<std::unique_ptr<StaffGroup>>& groups = m_roll.m_groups;
        if (!groups.empty()) {
            groups.back()->endPosition = offset + m_cursor + m_groupOffset;
            SetSpan(*groups.back());
        }
    }

    StaffRollEffect& m_roll;  // held: call
    Canvas& m_canvas;  // held: call
    AntialiasFont m_font;
    char m_face[32];
    std::int32_t m_fontSize = 24;
    std::int32_t m_colour = 0xFFFFFF;
    std::int32_t m_bold = 0;
    std::int32_t m_level = 0;
    std::int32_t m_xOffset = 0;
    std::int32_t m_alignment = 1;
    std::int32_t m_groupOffset = 0;
    std::int32_t m_groupLength = -1;
    std::int32_t m_groupFadeIn = 800;
    std::int32_t m_groupFadeOut = 800;
    std::int32_t m_groupPriority = 1000;
    std::int32_t m_cursor = 0;
    std::int32_t m_lastHeight = 0;
    std::int32_t m_endGap = 0;
};

std::int32_t StaffRollEffect::ParseLines(const char* name, Canvas* canvas) {
    FileStream file;
    if (!name || file.LoadFile(name) != 0) return 2;
    LayoutReader reader(*this, *canvas);
    std::int32_t depth = 0;
    char line[kLineCapacity];
    while (file.ReadLine(line, sizeof(line)) != 0) {
        ArgTokenizer tokens(line);
        const char first = tokens.SkipBlanks();
        if (first == '\0') continue;
        const char* p = tokens.Cursor();
        // A comment opened and closed on one line stays open: only a line that begins with
        // "*/" closes it.
        if (p[0] == '/' && p[1] == '*') {
            ++depth;
            continue;
        }
        if (depth > 0) {
            if (p[0] == '*' && p[1] == '/') --depth;
            continue;
        }
        if (p[0] == '/' && p[1] == '/') continue;
        if (!reader.ReadKeywordLine(tokens, p)) return 11;
    }
    reader.Finish();
    return 0;
}

bool StaffRollEffect::Whole(std::uint32_t duration) const {
    // Each part was read as a span.
    const auto part = [](std::uint32_t ms) { return *TimeSpan::FromWord(static_cast<std::int32_t>(ms)); };
    return SpanInParts<3>::Of({part(duration), part(m_hold), part(m_fade)}).has_value();
}

std::int32_t XM_METHOD StaffRollEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                              const std::int32_t* params) {
    if (!scheduler || !target || !params) return 1;
    Canvas* canvas = target->GetCanvas();
    if (!canvas) return 1;
    const char* name = EffectWords()->Text(static_cast<std::uint32_t>(params[0]));
    std::int32_t code = LoadLayout(name, canvas) != 0 ? 2 : 0;
    // Without music a duration of 0 gives no speed: refused like a bad script.
    if (code == 0 && m_lines.empty()) code = 3;
    if (code == 0 && m_duration == 0 && m_bgmName.empty()) code = 2;
    if (code == 0 && !m_bgmName.empty() && !g_staffMusic) code = 4;
    if (code == 0) {
        m_started = false;
        m_startTime = TimePoint::FromClock(0);
        m_state = 1;
        try {
            if (scheduler->Add(this) != TaskScheduler::kAdded) code = 5;
        } catch (const std::exception&) {
            code = 5;
        }
        if (code == 5) m_state = 0;
    }
    if (code != 0) {
        Clear();
        return code;
    }
    OnCreated();
    return 0;
}

std::int32_t XM_METHOD StaffRollEffect::ChangeParams(const std::int32_t* params) {
    if (!params || params[0] != 0) return -1;
    m_speedFactor = std::max<std::int32_t>(params[1], 1);
    return 0;
}

std::int32_t StaffRollEffect::End() {
    if (m_bgmStarted && g_staffMusic) g_staffMusic->Stop();
    m_bgmStarted = false;
    if (m_finishWhenDone) return -1;
    m_state = 2;
    return 0;
}

void StaffRollEffect::UpdateGroups(std::int64_t position, std::uint64_t time) {
    for (const auto& owned : m_groups) {
        StaffGroup& group = *owned;
        if (group.state == 4) continue;
        switch (group.state) {
            case 0:
                if (position >= group.startPosition) {
                    group.state = 1;
                    group.fadeInStart = time;
                    group.sprite.SetVisible(1);
                }
                break;
            case 1:
                if (time < group.fadeInStart + group.fadeIn) {
                    group.sprite.SetAlpha(static_cast<std::uint8_t>(
                        static_cast<double>(time - group.fadeInStart) / group.fadeIn *
                        group.maxOpacity));
                } else {
                    group.sprite.SetAlpha(group.maxOpacity);
                    group.state = 2;
                }
                break;
            case 2:
                if (position >= group.endPosition) {
                    group.state = 3;
                    group.fadeOutStart = time;
                }
                break;
            case 3:
                if (time < group.fadeOutStart + group.fadeOut) {
                    group.sprite.SetAlpha(static_cast<std::uint8_t>(
                        static_cast<double>(group.fadeOutStart + group.fadeOut - time) /
                        group.fadeOut * group.maxOpacity));
                } else {
                    group.sprite.SetVisible(0);
                    group.state = 4;
                }
                break;
            default:
                break;
        }
        if (group.state == 0) continue;
        // A span of 0 gives no movement: such a group sits at its end.
        const double u = group.span != 0
                             ? static_cast<double>(position - group.startPosition) / group.span
                             : 1.0;
        group.sprite.SetPosition(
            group.startX + static_cast<std::int32_t>(u * (group.endX - group.startX)),
            group.startY + static_cast<std::int32_t>(u * (group.endY - group.startY)));
    }
}

std::int32_t XM_METHOD StaffRollEffect::Step(std::uint32_t now) {
    if (m_state == 2) return 0;
    const TimePoint at = TimePoint::FromClock(now);
    if (!m_started) {
        if (!m_bgmName.empty() && g_staffMusic) {
            g_staffMusic->Start(m_bgmName.c_str());
            // A length past the longest span is no piece's (a reading gone wrong): the column
            // scrolls at once, as for a piece of no length.
            // So is a piece that with the hold and the fade passes the longest span.
            if (m_duration == 0) {
                m_duration = LengthOrNone(g_staffMusic->Length());
                if (!Whole(m_duration)) m_duration = 0;
            }
            m_bgmStarted = true;
        }
        // Music of length 0 scrolls the whole column at once (speed 0: groups do not grow).
        m_speed = m_duration != 0 ? static_cast<double>(m_height) / m_duration : 0.0;
        // Kept within 32 bits, however long the fade and fast the roll.
        for (const auto& group : m_groups)
            group->span = static_cast<std::int32_t>(std::min<double>(
                group->span + std::floor(group->fadeOut * m_speed), INT32_MAX));
        m_phase = 0;
        m_startTime = m_lastTime = at;
        m_gained = 0;
        m_fadeStarted = false;
        m_speedFactor = 1;
        m_started = true;
    }
    // The roll keeps a clock of its own, in milliseconds of 64 bits: the time since its start
    // and what a faster clock gained, bounded by the roll's end (its lengths were each bounded
    // to a day where they were read), so it never wraps.
    const std::uint64_t end =
        static_cast<std::uint64_t>(m_duration) + m_hold + m_fade;
    const std::uint64_t elapsed =
        std::min<std::uint64_t>(at.Since(m_startTime).Ms() + m_gained, end);
    if (m_speedFactor > 1) {
        m_gained += static_cast<std::uint64_t>(at.Since(m_lastTime).Ms()) *
                    static_cast<std::uint64_t>(m_speedFactor - 1);
        m_gained = std::min(m_gained, end);
    }
    m_lastTime = at;

    if (m_phase == 0) {
        const std::uint64_t e = std::min<std::uint64_t>(elapsed, m_duration);
        const std::int32_t position =
            m_duration != 0 ? static_cast<std::int32_t>(static_cast<double>(e) / m_duration *
                                                        m_height)
                            : m_height;
        for (const auto& line : m_lines)
            line->sprite.SetPosition(line->x, line->layoutY - position);
        UpdateGroups(position, e);
        if (e < m_duration) return 0;
        if (m_hold == 0 && m_fade == 0) return End();
        m_phase = 1;
        return 0;
    }

    const std::uint64_t t = elapsed - m_duration;
    // Capped far beyond any group's end, so that the conversion stays defined.
    UpdateGroups(static_cast<std::int64_t>(std::min(std::floor(t * m_speed), 1e15)) + m_height,
                 elapsed);
    if (t < m_hold) return 0;
    if (!m_fadeStarted) {
        if (m_bgmStarted && g_staffMusic && g_staffMusic->Playing()) {
            // A fade the span refuses (past a day) would hold the music that long: it stops.
            const std::optional<TimeSpan> fade = TimeSpan::FromWord(static_cast<std::int32_t>(m_fade));
            if (fade) {
                g_staffMusic->FadeOut(*fade);
            } else {
                g_staffMusic->Stop();
            }
        }
        m_fadeStarted = true;
    }
    // A fade of 0 after a hold ends the roll when the hold is over.
    if (m_fade == 0) return End();
    const std::uint64_t f = std::min<std::uint64_t>(t - m_hold, m_fade);
    const std::uint8_t opacity = static_cast<std::uint8_t>(255 - f * 255 / m_fade);
    for (const auto& line : m_lines) line->sprite.SetAlpha(opacity);
    if (f >= m_fade) return End();
    return 0;
}
