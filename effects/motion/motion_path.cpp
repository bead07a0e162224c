/*
 * Turns a motion text into an array of records, or straight into the state the text ends in. Both
 * ways first read the target's sizes, place and look into TargetQuantities, then run a
 * MotionScanner that carries the current position, opacity, zoom, pivot and steps along the text.
 * Parse scans twice with the same inputs: the first pass counts the records, the second writes
 * them behind record 0, which holds the start state. EvaluateMotionString scans once, without
 * output, and copies out the scanner's last state. BuildSpline then works on the stored key
 * records, and SplinePoint falls back to LinearPoint where no spline covers the move.
 */
#include "effects/motion/motion_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "framework/runtime/time_span.h"
#include "framework/util/lookup_report.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"

namespace {

// The limits are 64-bit so that wide intermediate results are compared before they are narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kDefaultMoveStep = 25;
constexpr std::int32_t kDefaultBounceStep = 50;
// Room for 31 characters of a real number and its terminator.
constexpr std::size_t kRealBuffer = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// This list has to match the cases of MotionScanner::Position. A letter listed only here would be
// consumed without effect, and one listed only there would be taken for a command and refuse the
// text with code 4.
bool IsPositionLetter(char c) {
    switch (c) {
    case '<': case '>': case '-': case '+': case 'P': case 'p': case 'c': case 'l': case 'r':
    case 'u': case 'd': case 'i': case '!': case 'O': case 'Z': case 'R': case '$': case '%':
    case '[': case ']': case '^': case '_':
        return true;
    default:
        return false;
    }
}

// The shift rounds down, also below zero: 5 gives 2 and -5 gives -3. The 64-bit argument lets
// callers subtract two 32-bit sizes without overflow.
std::int32_t Half(std::int64_t value) { return SaturateToInt32(value >> 1); }

// What the target contributes to a parse: the area, the object, its home and its start state.
struct TargetQuantities {
    std::int32_t areaW = 0, areaH = 0;
    std::int32_t objectW = 0, objectH = 0;
    std::int32_t startX = 0, startY = 0;
    // Stays at 0, 0 for a canvas, so there "p" and "P" set the same position.
    std::int32_t homeX = 0, homeY = 0;
    std::uint8_t opacity = 255;
    double zoom = 1.0;
    double rotation = 0.0;
    std::int32_t pivotX = 0, pivotY = 0;
    // Switches the edge letters from places on the area to offsets within the background.
    bool canvas = false;
};

// Fills q from the sprite when there is one, otherwise from the canvas. The result is 0, or a code
// that Parse and EvaluateMotionString hand on unchanged: 1 for a missing target, area or area
// width, 2 for a scaled canvas, 3 for a canvas without background. On failure q may be partly
// filled.
std::int32_t ReadTarget(Drawable* target, Canvas* canvas, TargetQuantities* q) {
    if (target) {
        SpriteList* list = target->List();
        Canvas* owner = list ? list->GetCanvas() : nullptr;
        Image* area = owner ? owner->Target() : nullptr;
        if (!area) return 1;
        q->areaW = area->Width();
        q->areaH = area->Height();
        if (q->areaW == 0) return 1;
        q->objectW = target->Width();
        q->objectH = target->Height();
        q->startX = target->X();
        q->startY = target->Y();
        q->opacity = target->Alpha();
        const auto kind = target->Kind();
        if (!lookup_report::KindOf(target, kind == 0 || kind == 1)) return 1;
        // Kind 1 has its home where it sits centred in the area, and keeps zoom 1 and rotation 0.
        // The other branch takes the image's origin as home, or 0, 0 without an image.
        if (kind == 1) {
            q->homeX = Half(std::int64_t{q->areaW} - q->objectW);
            q->homeY = Half(std::int64_t{q->areaH} - q->objectH);
        } else {
            auto* sprite = static_cast<Sprite*>(target);
            if (Surface* image = sprite->GetImage()) {
                q->homeX = image->OriginX();
                q->homeY = image->OriginY();
            }
            q->zoom = sprite->Zoom();
            // Angles are kept in 512ths of a turn on the sprite and in whole turns here, so 128
            // becomes 0.25.
            q->rotation = sprite->Angle() / 512.0;
        }
        // The default pivot is the middle of the area's bottom edge, measured from the home
        // position. An 800 by 600 area with home 100, 50 gives 300, 550.
        q->pivotX = SaturateToInt32(std::int64_t{q->areaW >> 1} - q->homeX);
        q->pivotY = SaturateToInt32(std::int64_t{q->areaH} - q->homeY);
        return 0;
    }
    if (!canvas) return 1;
    Image* area = canvas->Target();
    if (!area) return 1;
    q->areaW = area->Width();
    q->areaH = area->Height();
    if (q->areaW == 0) return 1;
    if (canvas->Scaled()) return 2;
    Surface* background = nullptr;
    canvas->GetBackground(&background, &q->startX, &q->startY, nullptr, nullptr, nullptr);
    if (!background) return 3;
    q->objectW = background->Width();
    q->objectH = background->Height();
    q->pivotX = q->objectW >> 1;
    q->pivotY = q->objectH >> 1;
    q->canvas = true;
    return 0;
}

// The grammar, shared by the counting pass, the writing pass and the evaluation. Records go
// through a bounded writer: past its capacity they are only counted.
class MotionScanner {
public:
    // When evaluating, zoom and rotation start at 0 instead of the target's values, so a text
    // without "Z" or "R" reports 0 for them. The largest zoom starts from the target's own in both
    // modes.
    MotionScanner(const TargetQuantities& q, bool evaluate) : m_q(q), m_evaluate(evaluate) {
        m_x = q.startX;
        m_y = q.startY;
        m_opacity = q.opacity;
        m_zoom = evaluate ? 0.0 : q.zoom;
        m_rotation = evaluate ? 0.0 : q.rotation;
        m_pivotX = m_finalPivotX = q.pivotX;
        m_pivotY = m_finalPivotY = q.pivotY;
        m_largestZoom = q.zoom;
    }

    // Without this call m_out stays null and Emit only counts, which is how the first pass of
    // Parse learns the size it needs.
    void SetOutput(MotionRecord* out, std::int32_t capacity) {
        m_out = out;
        m_capacity = capacity;
    }
    void SetDuration(TimeSpan duration) { m_duration = duration; }

    // 0, or 4 for a character that begins no command. A "t" without its numbers is noted.
    std::int32_t Run(const char* text) {
        // An unbroken run of position letters with their numbers makes one key; a blank or a
        // command ends it. "> +" therefore makes two keys and ">+" one. Numbers bind to the letter
        // before them: ">500" moves 500 steps, while "> 500" moves one step and then sets the
        // duration for later moves.
        const char* p = text;
        while (*p) {
            const char c = *p;
            if (IsBlank(c)) {
                ++p;
                continue;
            }
            if (IsPositionLetter(c)) {
                // A hop belongs to one key only, so its values start from zero for every run,
                // while position, opacity, zoom and rotation carry over from the key before.
                m_bounceX = m_bounceY = m_bounceBaseX = m_bounceBaseY = 0;
                while (*p && IsPositionLetter(*p)) Position(&p);
                EmitKey();
                continue;
            }
            if (!Command(&p)) return 4;
        }
        return 0;
    }

    std::int32_t Count() const { return m_count; }
    bool Overflowed() const { return m_count > m_capacity; }
    // The scan goes on after such a failure, so Parse reports an unknown character (4) ahead of a
    // bad duration (6).
    bool TFailed() const { return m_tFailed; }

    std::int32_t m_x, m_y;
    std::uint8_t m_opacity;
    double m_zoom, m_rotation;
    std::int32_t m_pivotX, m_pivotY, m_finalPivotX, m_finalPivotY;
    std::uint8_t m_finalPriority = 0;
    std::uint8_t m_zoomUsed = 0, m_rotationUsed = 0;
    double m_largestZoom;
    TimeSpan m_totalTime = TimeSpan::Zero();
    std::int32_t m_lastKeyRecord = -1;
    bool m_splineAsked = false;

private:
    // n, or 1 when no number follows.
    static std::int64_t Times(const char** p) {
        // ReadMotionNumber leaves its output alone when it finds no number, so the preset 1
        // survives. A signed number is accepted too: ">-2" with the step of 25 moves by -50.
        std::int32_t n = 1;
        ReadMotionNumber(p, &n);
        return n;
    }
    // Two 32-bit factors are multiplied in 64 bits, so the product cannot overflow before the
    // caller saturates the sum.
    std::int64_t MoveStep(const char** p) { return std::int64_t{m_moveStep} * Times(p); }
    std::int64_t BounceStep(const char** p) { return std::int64_t{m_bounceStep} * Times(p); }

    // Reads "n" and, after a comma, "m"; each is reported as given or not.
    static void Pair(const char** p, std::int32_t* n, bool* hasN, std::int32_t* m, bool* hasM) {
        *hasN = ReadMotionNumber(p, n);
        *hasM = false;
        // The comma is read even when no first number came before it, so "P,50" changes y alone
        // and "P100" changes x alone.
        if (**p == ',') {
            ++*p;
            *hasM = ReadMotionNumber(p, m);
        }
    }

    // The places by the screen's or canvas's edges and centre: c l r u d i, and ! with its letter.
    void PlaceAtEdge(char c, const char** p) {
        const TargetQuantities& q = m_q;
        switch (c) {
        case 'c':
            // For a canvas the position is an offset into the background: a background 1000 wide
            // over an 800 wide area is centred at 100.
            if (q.canvas) {
                m_x = Half(std::int64_t{q.objectW} - q.areaW);
                m_y = Half(std::int64_t{q.objectH} - q.areaH);
            } else {
                m_x = q.homeX;
                m_y = q.homeY;
            }
            break;
        case 'l':
            if (q.canvas) {
                m_x = 0;
            } else {
                // For a sprite, left and right are a quarter of the area's width away from home,
                // and y returns to home as well. With a width of 800 and home 100, "l" gives -100
                // and "r" gives 300.
                m_x = SaturateToInt32(std::int64_t{q.homeX} - (q.areaW >> 2));
                m_y = q.homeY;
            }
            break;
        case 'r':
            if (q.canvas) {
                m_x = SaturateToInt32(std::int64_t{q.objectW} - q.areaW);
            } else {
                m_x = SaturateToInt32(std::int64_t{q.homeX} + (q.areaW >> 2));
                m_y = q.homeY;
            }
            break;
        case 'u': m_y = 0; break;
        case 'd':
            m_y = q.canvas ? SaturateToInt32(std::int64_t{q.objectH} - q.areaH)
                           : SaturateToInt32(std::int64_t{q.areaH} - q.objectH);
            break;
        case 'i':
            // The two branches round an odd difference toward zero alike. An object 605 high in a
            // 600 high area lands at -2, where halving -5 directly would give -3.
            m_y = q.areaH >= q.objectH ? Half(std::int64_t{q.areaH} - q.objectH)
                                       : SaturateToInt32(-(std::int64_t{Half(std::int64_t{q.objectH} - q.areaH)}));
            break;
        case '!':
            // These places lie just outside the area. The letter is consumed only when it matches
            // here, so "!<" puts the object below the area and then moves it one step left.
            switch (**p) {
            case 'c': m_x = q.homeX; m_y = q.areaH; ++*p; break;
            case 'l': m_x = SaturateToInt32(-std::int64_t{q.objectW}); m_y = q.homeY; ++*p; break;
            case 'r': case 'i': m_x = q.areaW; m_y = q.homeY; ++*p; break;
            case 'u': m_y = SaturateToInt32(-std::int64_t{q.objectH}); ++*p; break;
            case 'd': m_y = q.areaH; ++*p; break;
            default: m_y = q.areaH; break;  // the next character is read again as a command
            }
            break;
        default: break;
        }
    }

    // The bounce commands: $ % by times, [ ^ centred, ] _ one way.
    void Bounce(char c, const char** p) {
        switch (c) {
        case '$': case '%': {
            // Times consumes the number from the text, so it is read once and used for both
            // products.
            const std::int64_t times = Times(p);
            const std::int64_t add = std::int64_t{m_bounceStep} * times;
            // The step is halved before it is multiplied, and the division drops the fraction: a
            // step of 25 gives -12, and three times that is -36. With the default step, "$2" adds
            // 100 to the bounce and -50 to its base.
            const std::int64_t base = std::int64_t{m_bounceStep / -2} * times;
            std::int32_t& bounce = c == '$' ? m_bounceX : m_bounceY;
            std::int32_t& bounceBase = c == '$' ? m_bounceBaseX : m_bounceBaseY;
            bounce = SaturateToInt32(bounce + add);
            bounceBase = SaturateToInt32(bounceBase + base);
            break;
        }
        case '[': case '^': {
            const std::int64_t add = BounceStep(p);
            std::int32_t& bounce = c == '[' ? m_bounceX : m_bounceY;
            std::int32_t& bounceBase = c == '[' ? m_bounceBaseX : m_bounceBaseY;
            // The base moves by the whole bounce in the opposite direction: "[" with the default
            // step adds 50 to the bounce and -50 to the base. "]" and "_" leave the base alone.
            bounceBase = SaturateToInt32(bounceBase - add);
            bounce = SaturateToInt32(bounce + add);
            break;
        }
        case ']': m_bounceX = SaturateToInt32(m_bounceX + BounceStep(p)); break;
        case '_': m_bounceY = SaturateToInt32(m_bounceY + BounceStep(p)); break;
        default: break;
        }
    }

    // Applies one letter and its numbers to the current state; no record is written until Run
    // calls EmitKey. The letter itself is consumed in every case, which keeps the loop in Run
    // moving. Sums are formed in 64 bits and saturated, so repeated moves stop at the 32-bit
    // limits instead of wrapping.
    void Position(const char** pp) {
        const char* p = *pp;
        const char c = *p++;
        const TargetQuantities& q = m_q;
        std::int32_t n = 0, m = 0;
        bool hasN = false, hasM = false;
        double r = 0;
        switch (c) {
        case '<': m_x = SaturateToInt32(m_x - MoveStep(&p)); break;
        case '>': m_x = SaturateToInt32(m_x + MoveStep(&p)); break;
        case '-': m_y = SaturateToInt32(m_y - MoveStep(&p)); break;
        case '+': m_y = SaturateToInt32(m_y + MoveStep(&p)); break;
        case 'P':
            Pair(&p, &n, &hasN, &m, &hasM);
            if (hasN) m_x = n;
            if (hasM) m_y = m;
            break;
        case 'p':
            Pair(&p, &n, &hasN, &m, &hasM);
            if (hasN) m_x = SaturateToInt32(std::int64_t{q.homeX} + n);
            if (hasM) m_y = SaturateToInt32(std::int64_t{q.homeY} + m);
            break;
        case 'c': case 'l': case 'r': case 'u': case 'd': case 'i': case '!': PlaceAtEdge(c, &p); break;
        // A bare "O" means fully opaque. Only the low eight bits of a number are kept, so 256
        // becomes 0.
        case 'O': m_opacity = ReadMotionNumber(&p, &n) ? static_cast<std::uint8_t>(n) : 255; break;
        case 'Z':
            m_zoom = ReadMotionReal(&p, &r) ? r : 1.0;
            // "Z" and "R" fix the pivot in force at this moment as the final one. A later "o" or
            // "z" changes the final pivot only once another "Z" or "R" follows it.
            m_finalPivotX = m_pivotX;
            m_finalPivotY = m_pivotY;
            m_zoomUsed = 1;
            if (m_zoom > m_largestZoom) m_largestZoom = m_zoom;
            break;
        case 'R':
            m_rotation = ReadMotionReal(&p, &r) ? r : 0.0;
            m_finalPivotX = m_pivotX;
            m_finalPivotY = m_pivotY;
            m_rotationUsed = 1;
            break;
        case '$': case '%': case '[': case '^': case ']': case '_': Bounce(c, &p); break;
        default: break;
        }
        *pp = p;
    }

    MotionRecord Blank(std::uint8_t kind) const {
        MotionRecord record = {};
        record.kind = kind;
        return record;
    }

    // The count grows even when nothing is stored, so it gives the size needed and lets Overflowed
    // notice a pass that produced too much.
    void Emit(const MotionRecord& record) {
        if (m_out && m_count < m_capacity) m_out[m_count] = record;
        ++m_count;
    }

    void EmitKey() {
        MotionRecord key = Blank(kMotionKey);
        key.byte = m_opacity;
        key.a = m_x;
        key.b = m_y;
        key.bounceX = m_bounceX;
        key.bounceY = m_bounceY;
        key.bounceBaseX = m_bounceBaseX;
        key.bounceBaseY = m_bounceBaseY;
        key.zoom = m_zoom;
        key.rotation = m_rotation;
        // Numbered from 1, because the start state in record 0 is key 0. SplinePoint uses this
        // number as an index into the spline's knots, so it must rise by one per key.
        key.keyIndex = ++m_keyIndex;
        m_lastKeyRecord = m_count + 1;  // record 0, the start state, precedes the written ones
        Emit(key);
        // The moves together are one length: past the longest span the text is refused.
        const std::optional<TimeSpan> total = m_totalTime.Plus(m_duration);
        // Adds the last fixed duration; a "t" leaves m_duration unchanged. "500 > <" totals 1000,
        // from two moves of 500.
        if (total) {
            m_totalTime = *total;
        } else {
            m_tFailed = true;
        }
    }

    // Reads one command and writes one record for it. For an unknown character it returns false
    // with the caller's cursor unmoved.
    bool Command(const char** pp) {
        const char* p = *pp;
        std::int32_t n = 0, m = 0;
        bool hasN = false, hasM = false;
        double r = 0;
        MotionRecord record = Blank(kMotionDuration);
        if (IsDigit(*p)) {
            ReadMotionNumber(&p, &n);
            record.a = n;
            // A move's length is a span: one past the longest span refuses the text.
            const std::optional<TimeSpan> duration = TimeSpan::FromWord(n);
            if (duration) {
                m_duration = *duration;
            } else {
                m_tFailed = true;
            }
            // The record is written even when the duration was refused, so the number of records
            // depends on the text alone.
            Emit(record);
            *pp = p;
            return true;
        }
        switch (*p++) {
        case 't': {
            hasN = ReadMotionNumber(&p, &n);
            if (hasN && *p == ',') ++p;
            hasM = hasN && ReadMotionNumber(&p, &m);
            record.kind = kMotionRandomDuration;
            record.a = n;
            // Stores how many values the range holds, both ends included: "t100,300" gives a = 100
            // and b = 201. LongestRun turns this back into the maximum.
            record.b = SaturateToInt32(std::int64_t{m} - n + 1);
            // A negative minimum, or a maximum below it, would be drawn as weeks; a maximum past
            // the longest span could be drawn as one.
            if (!hasM || n < 0 || record.b < 0 || !TimeSpan::FromWord(std::max(n, m)))
                m_tFailed = true;
            break;
        }
        case 'A':
            record.kind = kMotionEasing;
            if (ReadMotionReal(&p, &r)) {
                // The exponent travels in the record's zoom field, and byte says whether power
                // easing applies. A bare "A" leaves byte at 0, which MotionCursor takes as power
                // easing switched off.
                record.byte = 1;
                record.zoom = r;
            }
            break;
        case 'F': record.kind = kMotionPriorityA; m_finalPriority = 1; break;
        case 'B': record.kind = kMotionPriorityB; m_finalPriority = 2; break;
        // One "S" anywhere makes Parse build the spline for the whole path, even if "N" follows.
        // The records decide in which moves the cursor uses it.
        case 'S': record.kind = kMotionSplineOn; m_splineAsked = true; break;
        case 'N': record.kind = kMotionSplineOff; break;
        case 'M':
            record.kind = kMotionMoveStep;
            // A new step applies to the letters after it, until the next "M"; a bare "M" brings
            // back 25. "M10 >3" moves by 30.
            m_moveStep = ReadMotionNumber(&p, &n) ? n : kDefaultMoveStep;
            record.a = m_moveStep;
            break;
        case 'L':
            record.kind = kMotionBounceStep;
            m_bounceStep = ReadMotionNumber(&p, &n) ? n : kDefaultBounceStep;
            record.a = m_bounceStep;
            break;
        case 'o':
            Pair(&p, &n, &hasN, &m, &hasM);
            // "o" shifts the current pivot, while "z" below replaces it. For "z", a missing number
            // means half the object's size, so "z,40" takes half the width and 40.
            if (hasN) m_pivotX = SaturateToInt32(std::int64_t{m_pivotX} + n);
            if (hasM) m_pivotY = SaturateToInt32(std::int64_t{m_pivotY} + m);
            record.kind = kMotionPivot;
            record.a = m_pivotX;
            record.b = m_pivotY;
            break;
        case 'z':
            Pair(&p, &n, &hasN, &m, &hasM);
            m_pivotX = hasN ? n : m_q.objectW >> 1;
            m_pivotY = hasM ? m : m_q.objectH >> 1;
            record.kind = kMotionPivot;
            record.a = m_pivotX;
            record.b = m_pivotY;
            break;
        default:
            return false;
        }
        Emit(record);
        *pp = p;
        return true;
    }

    // Held by reference, so the quantities must outlive the scanner.
    const TargetQuantities& m_q;
    const bool m_evaluate;
    MotionRecord* m_out = nullptr;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    std::int32_t m_keyIndex = 0;
    // Holds for EvaluateMotionString, which sets no duration; Parse replaces it through
    // SetDuration before each pass.
    TimeSpan m_duration = TimeSpan::Of<1000>();
    std::int32_t m_moveStep = kDefaultMoveStep;
    std::int32_t m_bounceStep = kDefaultBounceStep;
    std::int32_t m_bounceX = 0, m_bounceY = 0, m_bounceBaseX = 0, m_bounceBaseY = 0;
    bool m_tFailed = false;
};

}  // namespace

// Converting a double outside the target range is undefined in C++, so NaN and both limits are
// handled before the cast. Inside the range the fraction is dropped toward zero.
std::int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
    if (value >= static_cast<double>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(value);
}

std::int32_t SaturateToInt32(std::int64_t value) {
    if (value < kInt32Min) return static_cast<std::int32_t>(kInt32Min);
    if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(value);
}

// Moves the cursor and writes the value only when a digit follows the optional sign. A lone "-"
// therefore stays in the text and can still be read as a position letter.
bool ReadMotionNumber(const char** cursor, std::int32_t* value) {
    const char* p = *cursor;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return false;
    std::int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
        // Growth stops once the limit is passed, which keeps the 64-bit value from overflowing,
        // but the remaining digits are still consumed. "99999999999" gives 2147483647.
        if (magnitude <= kInt32Max) magnitude = magnitude * 10 + (*p - '0');
    }
    *value = SaturateToInt32(negative ? -magnitude : magnitude);
    *cursor = p;
    return true;
}

// Takes an optional sign, digits and an optional fraction. A digit must precede the point, so ".5"
// is refused, and exponents are not read: in "Z1e5" the "e" is left over and ends the scan with
// code 4.
bool ReadMotionReal(const char** cursor, double* value) {
    const char* p = *cursor;
    char buffer[kRealBuffer];
    std::size_t length = 0;
    auto take = [&](char c) {
        // The length keeps counting past the buffer without storing, so that the check below can
        // refuse a number that is too long.
        if (length < kRealBuffer) buffer[length] = c;
        ++length;
    };
    if (*p == '+' || *p == '-') take(*p++);
    if (!IsDigit(*p)) return false;
    while (IsDigit(*p)) take(*p++);
    if (*p == '.') {
        take(*p++);
        while (IsDigit(*p)) take(*p++);
    }
    if (length >= kRealBuffer) return false;  // no room for the terminator
    buffer[length] = 0;
    *value = std::strtod(buffer, nullptr);
    *cursor = p;
    return true;
}

MotionPath::MotionPath() = default;
MotionPath::~MotionPath() = default;

void MotionPath::Clear() {
    m_records.reset();
    m_recordCount = 0;
    m_splineX.reset();
    m_splineY.reset();
    m_splineKnots = 0;
    m_lastKeyRecord = -1;
}

std::int32_t MotionPath::Parse(const char* text, Drawable* target, Canvas* canvas) {
    // Clearing first means that a failed parse leaves an empty path, not the previous one. Clear
    // does not touch the total time, so it is reset separately.
    Clear();
    m_totalTime = TimeSpan::Zero();
    if (!text) return 1;
    TargetQuantities q;
    if (std::int32_t code = ReadTarget(target, canvas, &q)) return code;

    // The default move length, checked as the scripts' own lengths are.
    const std::optional<TimeSpan> defaultDuration =
        TimeSpan::FromWord(static_cast<std::int32_t>(m_defaultDuration));
    if (!defaultDuration) return 6;
    MotionScanner counter(q, false);
    counter.SetDuration(*defaultDuration);
    if (counter.Run(text) != 0) return 4;
    const std::int32_t count = counter.Count();
    // Counts records of every kind, so a text holding only "500" passes with no key after the
    // start state; an empty or blank text gives 5.
    if (count == 0) return 5;
    if (counter.TFailed()) return 6;

    std::unique_ptr<MotionRecord[]> records(new (std::nothrow) MotionRecord[count + 1]());
    if (!records) return 5;
    MotionRecord& start = records[0];
    start.kind = kMotionKey;
    start.byte = q.opacity;
    start.a = q.startX;
    start.b = q.startY;
    start.zoom = q.zoom;
    start.rotation = q.rotation;
    start.keyIndex = 0;

    MotionScanner writer(q, false);
    writer.SetDuration(*defaultDuration);
    // Output starts at element 1, behind the start state, which is why EmitKey adds 1 to its
    // record number.
    writer.SetOutput(records.get() + 1, count);
    // Both passes see the same text, quantities and duration and should agree. The members are set
    // only after this check, so a mismatch leaves the path empty.
    if (writer.Run(text) != 0 || writer.TFailed() || writer.Overflowed() ||
        writer.Count() != count) {
        return 5;
    }
    m_records = std::move(records);
    m_recordCount = count + 1;
    m_pivotX = writer.m_pivotX;
    m_pivotY = writer.m_pivotY;
    m_finalPivotX = writer.m_finalPivotX;
    m_finalPivotY = writer.m_finalPivotY;
    m_finalPriority = writer.m_finalPriority;
    m_zoomUsed = writer.m_zoomUsed;
    m_rotationUsed = writer.m_rotationUsed;
    m_largestZoom = writer.m_largestZoom;
    m_totalTime = writer.m_totalTime;
    m_lastKeyRecord = writer.m_lastKeyRecord;
    if (writer.m_splineAsked) BuildSpline();
    return 0;
}

// Takes over records made elsewhere. They are checked before Clear, so a refused call keeps the
// current path. The key count comes from the caller and includes the start key.
std::int32_t MotionPath::SetRecords(std::unique_ptr<MotionRecord[]> records, std::int32_t count,
                                    std::int32_t keyCount, bool spline) {
    if (!records || count < 2) return 1;
    Clear();
    m_records = std::move(records);
    m_recordCount = count;
    for (std::int32_t i = 0; i < count; ++i) {
        if (m_records[i].kind == kMotionKey) m_lastKeyRecord = i;
    }
    if (spline && keyCount > 2) BuildSpline();
    return 0;
}

// Adds up one pass through the records, taking random durations at their maximum. With 500, a key,
// "t100,300" and another key, the result is 500 + 300 = 800. No value comes back when a length or
// the sum does not fit a span.
std::optional<TimeSpan> MotionPath::LongestRun(TimeSpan defaultDuration) const {
    TimeSpan move = defaultDuration;
    TimeSpan run = TimeSpan::Zero();
    for (std::int32_t i = 1; i < m_recordCount; ++i) {
        const MotionRecord& r = m_records[i];
        std::optional<TimeSpan> length = move;
        if (r.kind == kMotionDuration) {
            length = TimeSpan::FromWord(r.a);
        } else if (r.kind == kMotionRandomDuration) {
            length = TimeSpan::FromWord(SaturateToInt32(std::int64_t{r.a} + std::max(r.b - 1, 0)));
        } else if (r.kind == kMotionKey) {
            // A zero length counts as 1, as it does in MotionCursor::SetDuration.
            const std::optional<TimeSpan> sum = run.Plus(move.IsZero() ? TimeSpan::Of<1>() : move);
            if (!sum) return std::nullopt;
            run = *sum;
        }
        if (!length) return std::nullopt;
        move = *length;
    }
    return run;
}

void MotionPath::BuildSpline() {
    m_splineX.reset();
    m_splineY.reset();
    m_splineKnots = 0;
    std::vector<const MotionRecord*> keys;
    for (std::int32_t i = 0; i < m_recordCount; ++i) {
        if (m_records[i].kind == kMotionKey) keys.push_back(&m_records[i]);
    }
    const std::size_t n = keys.size();
    // Two keys only make a straight line, and the closing knots below need keys[2] to exist.
    if (n <= 2) return;
    // Knots k0..k(n-1), then k1 and k2 again, so that a loop back to key 1 stays smooth.
    std::vector<const MotionRecord*> knots(keys);
    knots.push_back(keys[1]);
    knots.push_back(keys[2]);
    // The arrays start zeroed, and elements 0 and n + 1 stay so: the curve has no bend at its two
    // outer knots.
    std::unique_ptr<double[]> sx(new (std::nothrow) double[n + 2]());
    std::unique_ptr<double[]> sy(new (std::nothrow) double[n + 2]());
    if (!sx || !sy) return;
    // Solves s[i-1] + 4 s[i] + s[i+1] = p[i+1] - 2 p[i] + p[i-1] for knots 1 to n, with s a sixth
    // of the second derivative. This loop eliminates downward and the next one substitutes back.
    // For key positions 0, 100, 0 the knots are 0, 100, 0, 100, 0, the right sides -200, 200,
    // -200, and s[1] to s[3] come to about -71.4, 85.7, -71.4.
    std::vector<double> diagonal(n + 1), rx(n + 1), ry(n + 1);
    for (std::size_t i = 1; i <= n; ++i) {
        rx[i] = static_cast<double>(knots[i + 1]->a) - 2.0 * knots[i]->a + knots[i - 1]->a;
        ry[i] = static_cast<double>(knots[i + 1]->b) - 2.0 * knots[i]->b + knots[i - 1]->b;
        // The pivots fall from 4 toward about 3.73 and so never come near zero, which makes the
        // divisions sound without row exchanges.
        diagonal[i] = i == 1 ? 4.0 : 4.0 - 1.0 / diagonal[i - 1];
        if (i > 1) {
            rx[i] -= rx[i - 1] / diagonal[i - 1];
            ry[i] -= ry[i - 1] / diagonal[i - 1];
        }
    }
    // Runs from the end because s[i] needs s[i + 1]; the first step uses the zero at n + 1.
    for (std::size_t i = n; i >= 1; --i) {
        sx[i] = (rx[i] - sx[i + 1]) / diagonal[i];
        sy[i] = (ry[i] - sy[i + 1]) / diagonal[i];
    }
    m_splineX = std::move(sx);
    m_splineY = std::move(sy);
    m_splineKnots = static_cast<std::int32_t>(n + 2);
}

void MotionPath::LinearPoint(const MotionRecord& from, const MotionRecord& to, double t,
                             std::int32_t* x, std::int32_t* y) const {
    *x = SaturateToInt32((static_cast<double>(to.a) - from.a) * t + from.a);
    *y = SaturateToInt32((static_cast<double>(to.b) - from.b) * t + from.b);
}

void MotionPath::SplinePoint(const MotionRecord& from, const MotionRecord& to, double t,
                             std::int32_t* x, std::int32_t* y) const {
    // Knot numbers equal key numbers, and the move from the last key back to key 1 uses the
    // repeated knot at n. Without a spline, or with an index outside it, the move is straight.
    const std::int32_t i = from.keyIndex;
    if (!m_splineX || i < 0 || i + 1 >= m_splineKnots) {
        LinearPoint(from, to, t, x, y);
        return;
    }
    // A cubic that gives p0 at t = 0 and p1 at t = 1. With p0 = 0, p1 = 100, s[0] = 0 and s[1] =
    // -71.4, the middle comes to about 76.8, stored as 76, where a straight move gives 50.
    auto along = [t](double p0, double p1, const double* s, std::int32_t k) {
        return t * (p1 - p0 - (2.0 * s[k] + s[k + 1]) + t * (t * (s[k + 1] - s[k]) + 3.0 * s[k])) +
               p0;
    };
    *x = SaturateToInt32(along(from.a, to.a, m_splineX.get(), i));
    *y = SaturateToInt32(along(from.b, to.b, m_splineY.get(), i));
}

// Any output may be null, and none is written on failure. Unlike Parse, it accepts an empty text,
// which yields the start state, and it reports a bad duration as 4 too.
std::int32_t EvaluateMotionString(const char* text, std::int32_t* x, std::int32_t* y,
                                  Drawable* target, Canvas* canvas, std::uint8_t* opacity,
                                  std::uint8_t* finalPriority, double* zoom, double* rotation,
                                  std::int32_t* pivotX, std::int32_t* pivotY) {
    if (!text) return 1;
    TargetQuantities q;
    if (std::int32_t code = ReadTarget(target, canvas, &q)) return code;
    MotionScanner scanner(q, true);
    if (scanner.Run(text) != 0 || scanner.TFailed()) return 4;
    if (x) *x = scanner.m_x;
    if (y) *y = scanner.m_y;
    if (opacity) *opacity = scanner.m_opacity;
    if (finalPriority) *finalPriority = scanner.m_finalPriority;
    if (zoom) *zoom = scanner.m_zoom;
    if (rotation) *rotation = scanner.m_rotation;
    // The pivot outputs stay as the caller set them unless the text held a "Z" or "R".
    if (scanner.m_zoomUsed || scanner.m_rotationUsed) {
        if (pivotX) *pivotX = scanner.m_finalPivotX;
        if (pivotY) *pivotY = scanner.m_finalPivotY;
    }
    return 0;
}
