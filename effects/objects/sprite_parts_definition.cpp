// The parts-definition reader of SpritePartsEffect. A definition is read twice from the loaded
// file: the first pass opens the parts (images, sprites, loops) and counts their records, the
// second writes the records of the animated parts and places each part at its first key.
//
//     // comment                     (also empty lines)
//     * name                         an animated part; its image lies beside the definition
//     $ name, x, y, window, opacity, direction, period     a looped part (its lines ignored)
//     #s ... #e                      read only with the loop flag
//     #n                             the rest of the part's lines are ignored
//     a [exponent]  b  f  c [x][, y]  r min, max  s [n]  t n     records
//     l [x][, y][, base x][, base y] bounces for the next key line
//     [x][, y][, opacity][, zoom][, rotation]                    a key line
//
// Commands are known by their first letter, the rest of the word is skipped. A key field left
// empty keeps the part's last value; a field that is no number ends the fields (the rest are
// taken as empty), so that a note after the numbers does not cost the figure.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "effects/objects/sprite_loop_effect.h"
#include "effects/objects/sprite_parts_effect.h"
#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/runtime/time_span.h"
#include "framework/util/arg_tokenizer.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"

namespace {

// 1023 characters and the terminator.
constexpr std::uint32_t kLineCapacity = 1024;

enum class LineKind { kNothing, kAnimated, kLooped, kSkipFrom, kSkipTo, kNoMore, kCommand,
                      kBounce, kKey };

struct Line {
    LineKind kind;
    char letter;
    // Where the fields begin (after the command word, after '*' or '$').
    const char* rest;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Line Classify(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    if (*p == '\0' || (p[0] == '/' && p[1] == '/')) return {LineKind::kNothing, 0, p};
    switch (*p) {
    case '*': return {LineKind::kAnimated, '*', p + 1};
    case '$': return {LineKind::kLooped, '$', p + 1};
    case '#':
        switch (p[1]) {
        case 's': return {LineKind::kSkipFrom, 's', p};
        case 'e': return {LineKind::kSkipTo, 'e', p};
        case 'n': return {LineKind::kNoMore, 'n', p};
        default: return {LineKind::kNothing, 0, p};
        }
    case 'a': case 'b': case 'c': case 'f': case 'r': case 's': case 't': case 'l': {
        ArgTokenizer word(p);
        word.SkipWord();
        return {*p == 'l' ? LineKind::kBounce : LineKind::kCommand, *p, word.Cursor()};
    }
    default: return {LineKind::kKey, 0, p};
    }
}

// The block and part rules that both passes apply alike: lines of a "#s" block without the
// loop flag, after "#n" and inside a looped part count as nothing.
class LineFilter {
public:
    explicit LineFilter(bool loop) : m_loop(loop) {}

    Line Next(const char* text) {
        const Line line = Classify(text);
        const Line nothing = {LineKind::kNothing, 0, line.rest};
        if (m_skipping) {
            if (line.kind == LineKind::kSkipTo) m_skipping = false;
            return nothing;
        }
        if (line.kind == LineKind::kAnimated || line.kind == LineKind::kLooped) {
            m_ignoring = line.kind == LineKind::kLooped;
            return line;
        }
        if (m_ignoring) return nothing;
        switch (line.kind) {
        case LineKind::kSkipFrom:
            m_skipping = !m_loop;
            return nothing;
        case LineKind::kNoMore:
            m_ignoring = true;
            return nothing;
        case LineKind::kSkipTo: return nothing;
        default: return line;
        }
    }

private:
    bool m_loop;
    bool m_skipping = false;
    bool m_ignoring = false;
};

// The next line of the file into buffer: 1, 0 at the end, -1 a line that does not fit.
int NextLine(FileStream& file, char* buffer) {
    const std::uint32_t needed = file.ReadLine(nullptr, 0);
    if (needed == 0) return 0;
    if (needed > kLineCapacity) return -1;
    return file.ReadLine(buffer, kLineCapacity) == 0 ? -1 : 1;
}

// Reads comma- or blank-separated fields one at a time. A field is empty when a comma comes
// first or the line has ended; a field that is no number ends the reading.
class FieldReader {
public:
    explicit FieldReader(const char* text) : m_p(text) {}

    // true with the value, false for an empty field.
    bool Integer(std::int32_t* value) {
        if (!Begin()) return false;
        ArgTokenizer number(m_p);
        if (number.ReadInteger(value) != 0) return Stop();
        m_p = number.Cursor();
        End();
        return true;
    }
    bool Real(double* value) {
        if (!Begin()) return false;
        ArgTokenizer number(m_p);
        if (number.ReadDouble(value) != 0) return Stop();
        m_p = number.Cursor();
        End();
        return true;
    }

private:
    // False when the field is empty (its comma is passed).
    bool Begin() {
        if (m_stopped) return false;
        while (IsBlank(*m_p)) ++m_p;
        if (*m_p == ',') {
            ++m_p;
            return false;
        }
        return *m_p != '\0';
    }
    void End() {
        while (IsBlank(*m_p)) ++m_p;
        if (*m_p == ',') ++m_p;
    }
    bool Stop() {
        m_stopped = true;
        return false;
    }

    const char* m_p;
    bool m_stopped = false;
};

std::int32_t Scaled(std::int32_t value, double scale) {
    return SaturateToInt32(static_cast<double>(value) * scale);
}

// Loads a part image, scaled when the scale is not 1 into a new 32-bit image of at least 8 x 8
// pixels. 0; 1 a scaled size beyond what an image can have; 3 it cannot be loaded or made.
std::int32_t LoadPartImage(SpritePartsObjects* objects, const char* path, double scale,
                           Image** out) {
    Image* loaded = objects->NewImage();
    if (!loaded) return 3;
    if (loaded->Load(path, nullptr, 0, 0) != 0 || !loaded->Bits()) {
        objects->DeleteImage(loaded);
        return 3;
    }
    if (scale == 1.0) {
        *out = loaded;
        return 0;
    }
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    const double width = std::trunc(loaded->Width() * scale);
    const double height = std::trunc(loaded->Height() * scale);
    if (!(width <= kLargest) || !(height <= kLargest)) {
        objects->DeleteImage(loaded);
        return 1;
    }
    const SIZE size = {width < 8 ? 8 : static_cast<std::int32_t>(width),
                       height < 8 ? 8 : static_cast<std::int32_t>(height)};
    Image* scaled = objects->NewImage();
    std::int32_t code = scaled ? scaled->Create(size.cx, size.cy, 32, 0) : 2;
    if (code == 0 && scaled->StretchBlit(loaded, &size, 0, 0, nullptr, false) != 0) code = 2;
    if (code != 0) {
        if (scaled) objects->DeleteImage(scaled);
        objects->DeleteImage(loaded);
        return code == 1 ? 1 : 3;
    }
    scaled->SetHasAlpha(loaded->HasAlpha());
    scaled->SetOriginX(SaturateToInt32(loaded->OriginX() * scale));
    scaled->SetOriginY(SaturateToInt32(loaded->OriginY() * scale));
    objects->DeleteImage(loaded);
    *out = scaled;
    return 0;
}

// What both passes need of the call.
struct DefinitionContext {
    const char* file;
    std::size_t folder;
    double scale;
    std::int32_t x, y;
    SpritePartsObjects* objects;
    Canvas* canvases[2];  // held: call
    int canvasCount;
    const std::uint8_t* show;
};

using PartList = std::deque<std::unique_ptr<SpritePart>>;

// The image named first on a part line, which lies beside the definition. Leaves words after
// the name.
std::int32_t LoadNamedImage(const DefinitionContext& c, ArgTokenizer& words, SpritePart& part) {
    words.SkipSeparators();
    char name[kPathCapacity];
    if (c.folder >= kPathCapacity || words.ReadWord(name, kPathCapacity) != 0) return 3;
    char path[kPathCapacity];
    const std::size_t nameLength = std::strlen(name);
    if (c.folder + nameLength >= kPathCapacity) return 3;
    std::memcpy(path, c.file, c.folder);
    std::memcpy(path + c.folder, name, nameLength + 1);
    return LoadPartImage(c.objects, path, c.scale, &part.m_image);
}

std::int32_t AddPartSprites(const DefinitionContext& c, SpritePart& part,
                            std::uint32_t priority) {
    for (int n = 0; n < c.canvasCount; ++n) {
        Sprite* sprite = c.objects->NewSprite();
        part.m_sprite[n] = sprite;
        if (!sprite || sprite->SetImage(part.m_image, nullptr, 0, 0) != 0) return 3;
        sprite->SetFilter(1);
        if (c.canvases[n]->Sprites().Add(sprite, priority, 0) != 0) return 3;
    }
    return 0;
}

// `after` follows the name: the comma after it separates it from the first field.
std::int32_t PlacePartLoops(const DefinitionContext& c, const char* after, SpritePart& part,
                            std::uint32_t priority) {
    while (IsBlank(*after)) ++after;
    if (*after == ',') ++after;
    FieldReader fields(after);
    Image* image = part.m_image;
    // A loop's place and window are taken as written: unlike key lines they are neither
    // scaled nor shifted by the set-up offsets.
    std::int32_t px = image->OriginX(), py = image->OriginY(), window = 0, opacity = 255,
                 direction = 0, period = 2000;
    fields.Integer(&px);
    fields.Integer(&py);
    fields.Integer(&window);
    fields.Integer(&opacity);
    fields.Integer(&direction);
    fields.Integer(&period);
    // A period the span refuses (a negative one would scroll for weeks) is refused as a part that
    // cannot be placed.
    const std::optional<TimeSpan> cycle = TimeSpan::FromWord(period);
    if (!cycle) return 3;
    part.m_recordCount = -1;
    for (int n = 0; n < c.canvasCount; ++n) {
        SpriteLoopEffect* scroll = new (std::nothrow) SpriteLoopEffect;
        part.m_loop[n] = scroll;
        if (!scroll ||
            scroll->Place(c.canvases[n], image, px, py, window, static_cast<std::uint8_t>(opacity),
                          static_cast<std::int32_t>(priority),
                          static_cast<std::uint8_t>(direction), *cycle, 0) != 0) {
            return 3;
        }
        if (!c.show[n]) {
            const std::int32_t hide[] = {1, 0};
            scroll->ChangeParams(hide);
        }
    }
    return 0;
}

// A "*" or "$" line: the part's picture, and its sprites or its loops.
std::int32_t OpenPart(const DefinitionContext& c, const Line& l, std::uint32_t priority,
                      SpritePart& part) {
    ArgTokenizer words(l.rest);
    if (std::int32_t code = LoadNamedImage(c, words, part)) return code;
    part.m_pivotX = part.m_image->Width() >> 1;
    part.m_pivotY = part.m_image->Height() >> 1;
    if (l.kind == LineKind::kAnimated) return AddPartSprites(c, part, priority);
    return PlacePartLoops(c, words.Cursor(), part, priority);
}

// Pass 1: the parts with their pictures and sprites, and the record counts. lineNumber ends at
// the line where reading stopped.
std::int32_t OpenParts(FileStream& stream, const DefinitionContext& c, bool loop,
                       std::uint32_t priority, PartList& built, std::int32_t& lineNumber) {
    char text[kLineCapacity];
    std::unique_ptr<SpritePart> open;
    LineFilter counting(loop);
    for (int got; (got = NextLine(stream, text)) != 0;) {
        ++lineNumber;
        if (got < 0) return -1;
        const Line l = counting.Next(text);
        switch (l.kind) {
        case LineKind::kAnimated:
        case LineKind::kLooped:
            if (open) built.push_back(std::move(open));
            open.reset(new (std::nothrow) SpritePart(c.objects));
            if (!open) return -1;
            open->m_line = lineNumber;
            if (std::int32_t code = OpenPart(c, l, priority, *open)) return code;
            --priority;
            break;
        case LineKind::kCommand:
        case LineKind::kBounce:
            if (!open) return 4;
            if (l.kind == LineKind::kCommand) ++open->m_recordCount;
            break;
        case LineKind::kKey:
            if (!open) return 5;
            ++open->m_recordCount;
            ++open->m_keyCount;
            break;
        default: break;
        }
    }
    if (!open) return 6;
    built.push_back(std::move(open));
    return 0;
}

// The record arrays of the animated parts; `at` receives the line of a part that fails.
std::int32_t MakeRecords(const PartList& built, std::int32_t& at) {
    for (const std::unique_ptr<SpritePart>& part : built) {
        if (part->m_recordCount < 0) continue;
        at = part->m_line;
        if (part->m_keyCount == 0) return 7;
        if (!part->Moves()) continue;
        part->m_records.reset(new (std::nothrow) MotionRecord[part->m_recordCount]());
        if (!part->m_records) return -1;
    }
    return 0;
}

MotionRecord Blank(std::uint8_t kind) {
    MotionRecord record = {};
    record.kind = kind;
    return record;
}

// What the second pass carries through one part.
struct PartWriter {
    SpritePart* part = nullptr;
    bool animated = false;
    std::int32_t x = 0, y = 0;
    std::uint8_t opacity = 255;
    double zoom = 1.0, rotation = 0.0;
    std::int32_t pivotX = 0, pivotY = 0;
    std::int32_t bounce[4] = {0, 0, 0, 0};
    std::int32_t keys = 0;
    std::int32_t written = 0;

    void Emit(const MotionRecord& record) {
        if (part->m_records && written < part->m_recordCount) part->m_records[written] = record;
        ++written;
    }

    // False when an animated part's records came out fewer or more than the first pass counted.
    bool WroteAll() const {
        return !(part && animated && part->m_records && written != part->m_recordCount);
    }

    void Start(SpritePart* next, bool isAnimated, const DefinitionContext& c) {
        *this = PartWriter();
        part = next;
        animated = isAnimated;
        Image* image = part->m_image;
        x = SaturateToInt32(std::int64_t{image->OriginX()} + c.x);
        y = SaturateToInt32(std::int64_t{image->OriginY()} + c.y);
        pivotX = part->m_pivotX;
        pivotY = part->m_pivotY;
    }

    void ReadBounce(FieldReader& fields, double scale) {
        for (std::int32_t& value : bounce) {
            value = 0;
            if (fields.Integer(&value)) value = Scaled(value, scale);
        }
    }

    std::int32_t ReadCommand(char letter, FieldReader& fields, double scale) {
        if (keys == 0) return 10;
        MotionRecord record = Blank(kMotionDuration);
        std::int32_t n = 0, m = 0;
        double real = 0.0;
        switch (letter) {
        case 'a':
            record.kind = kMotionEasing;
            if (fields.Real(&real)) {
                if (!std::isfinite(real)) return -1;
                record.byte = 1;
                record.zoom = real;
            }
            break;
        case 'b': record.kind = kMotionPriorityB; break;
        case 'f': record.kind = kMotionPriorityA; break;
        case 'c':
            if (fields.Integer(&n)) pivotX = Scaled(n, scale);
            if (fields.Integer(&m)) pivotY = Scaled(m, scale);
            record.kind = kMotionPivot;
            record.a = pivotX;
            record.b = pivotY;
            break;
        case 'r':
            if (!fields.Integer(&n) || !fields.Integer(&m)) return 8;
            record.kind = kMotionRandomDuration;
            record.a = n;
            record.b = SaturateToInt32(std::int64_t{m} - n + 1);
            // A negative minimum, or a maximum below it, would be drawn as weeks; a maximum past
            // the longest span could be drawn as one.
            if (n < 0 || record.b < 0 || !TimeSpan::FromWord(std::max(n, m))) return 8;
            break;
        case 's':
            if (fields.Integer(&n) && n == 0) {
                record.kind = kMotionSplineOff;
            } else {
                record.kind = kMotionSplineOn;
                part->m_splineUsed = true;
            }
            break;
        default:  // 't'
            if (!fields.Integer(&n)) return 8;
            // A negative duration would be read as weeks; one past the longest span is refused
            // as any length is.
            if (n <= 0 || !TimeSpan::FromWord(n)) return 9;
            record.a = n;
            break;
        }
        Emit(record);
        return 0;
    }

    // A key line: its fields update the part's last values, which the key record takes.
    std::int32_t ReadKey(FieldReader& fields, const DefinitionContext& c) {
        SpritePart& p = *part;
        Image* image = p.m_image;
        std::int32_t n = 0;
        double real = 0.0;
        if (fields.Integer(&n))
            x = SaturateToInt32(static_cast<double>(n) * c.scale + image->OriginX() + c.x);
        if (fields.Integer(&n))
            y = SaturateToInt32(static_cast<double>(n) * c.scale + image->OriginY() + c.y);
        if (fields.Integer(&n)) opacity = static_cast<std::uint8_t>(n);
        if (fields.Real(&real)) {
            if (!std::isfinite(real)) return -1;
            zoom = real == 0.0 ? 1.0 : real;
            p.m_zoomUsed = true;
            if (zoom > p.m_largestZoom) p.m_largestZoom = zoom;
            p.m_pivotX = pivotX;
            p.m_pivotY = pivotY;
        }
        if (fields.Real(&real)) {
            if (!std::isfinite(real)) return -1;
            rotation = real;
            p.m_rotationUsed = true;
            p.m_pivotX = pivotX;
            p.m_pivotY = pivotY;
        }
        MotionRecord key = Blank(kMotionKey);
        key.byte = opacity;
        key.a = x;
        key.b = y;
        key.bounceX = bounce[0];
        key.bounceY = bounce[1];
        key.bounceBaseX = bounce[2];
        key.bounceBaseY = bounce[3];
        key.zoom = zoom;
        key.rotation = rotation;
        key.keyIndex = keys;
        for (std::int32_t& value : bounce) value = 0;
        Emit(key);
        return 0;
    }
};

}  // namespace

std::int32_t SpritePartsEffect::LoadDefinition(const char* file, Canvas* canvas0,
                                               std::int32_t x, std::int32_t y,
                                               std::int32_t priority, bool loop, double scale,
                                               Canvas* canvas1, std::int32_t* line) {
    std::int32_t lineNumber = 0;
    auto stop = [&](std::int32_t code, std::int32_t at) {
        if (line) *line = at;
        return code;
    };
    if (line) *line = 0;
    if (!m_parts.empty()) return -1;
    if (!canvas0 || !std::isfinite(scale) || !(scale > 0.0)) return 1;
    if (!file) return 2;
    FileStream stream;
    if (stream.LoadFile(file) != 0) return 2;

    const DefinitionContext c = {file,           FolderPartLength(file), scale,  x, y,
                                 PartsObjects(), {canvas0, canvas1}, canvas1 ? 2 : 1,
                                 m_show};
    PartList built;
    if (std::int32_t code =
            OpenParts(stream, c, loop, static_cast<std::uint32_t>(priority), built, lineNumber))
        return stop(code, lineNumber);
    std::int32_t partLine = 0;
    if (std::int32_t code = MakeRecords(built, partLine)) return stop(code, partLine);

    // Pass 2: the records, and each part placed at its first key.
    if (stream.SeekSet(0) != 0) return stop(-1, lineNumber);
    const std::int32_t lines = lineNumber;
    lineNumber = 0;
    char text[kLineCapacity];
    LineFilter writing(loop);
    PartWriter w;
    std::size_t next = 0;
    for (int got; (got = NextLine(stream, text)) != 0;) {
        ++lineNumber;
        if (got < 0 || lineNumber > lines) return stop(-1, lineNumber);
        const Line l = writing.Next(text);
        if (l.kind == LineKind::kAnimated || l.kind == LineKind::kLooped) {
            if (next >= built.size() || !w.WroteAll()) return stop(-1, lineNumber);
            w.Start(built[next++].get(), l.kind == LineKind::kAnimated, c);
            continue;
        }
        if (l.kind == LineKind::kNothing) continue;
        if (!w.part || !w.animated) return stop(-1, lineNumber);
        FieldReader fields(l.rest);
        if (l.kind == LineKind::kBounce) {
            w.ReadBounce(fields, scale);
            continue;
        }
        const std::int32_t code = l.kind == LineKind::kCommand
                                      ? w.ReadCommand(l.letter, fields, scale)
                                      : w.ReadKey(fields, c);
        if (code != 0) return stop(code, lineNumber);
        if (l.kind == LineKind::kCommand || w.keys++ > 0) continue;
        SpritePart& part = *w.part;
        Sprite* sprite = part.m_sprite[0];
        sprite->SetPosition(w.x, w.y);
        sprite->SetPivot(-1, w.pivotX, w.pivotY);
        sprite->SetAlpha(w.opacity);
        // A part that never moves shows its one key's zoom and rotation now.
        if (!part.Moves() && (part.m_zoomUsed || part.m_rotationUsed))
            sprite->SetRotationZoom(SaturateToInt32(w.rotation * 512.0), w.zoom);
        if (Sprite* twin = part.m_sprite[1]) {
            sprite->SetVisible(m_show[0]);
            CopyPlacement(*twin, *sprite);
            twin->SetVisible(m_show[1]);
        }
    }
    if (lineNumber != lines || next != built.size() || !w.WroteAll())
        return stop(-1, lineNumber);
    m_parts = std::move(built);
    return stop(0, lineNumber);
}
