/*
 * Maps a transition number to a function of one common signature and runs it once the two surfaces
 * are known to fit the drawing mode. The table is filled during static initialisation: the family
 * lookups offer their functions first, then fixed assignments add the others and would win over a
 * family at the same index. Small templates bind directions and sizes at compile time, so that
 * routines with extra parameters fit the common signature. RunTransitionEffect checks the
 * surfaces, settles the mode, looks the routine up and passes its result back.
 */
#include "effects/transitions/transition_routines.h"

#include "effects/transitions/transition_families.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/interfaces/surface.h"

namespace {

// Each instantiation is a separate function, so its address can stand in the table although
// TransitionRoutineFunc has no parameter for the edge or the strip size.
template <bool kFromLeading, std::int32_t kSize>
std::int32_t ColumnStrips(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                          std::int32_t mode, ScreenDevice* device) {
    return StaggeredColumnStrips(d, s, p, x, y, kFromLeading, mode, kSize, device);
}

template <bool kFromLeading, std::int32_t kSize>
std::int32_t RowStrips(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                       std::int32_t mode, ScreenDevice* device) {
    return StaggeredRowStrips(d, s, p, x, y, kFromLeading, mode, kSize, device);
}

template <bool kFromTrailing>
std::int32_t SmearColumns(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                          std::int32_t mode, ScreenDevice* device) {
    return EdgeSmearWipeColumns(d, s, p, x, y, kFromTrailing, mode, device);
}

template <bool kFromTrailing>
std::int32_t SmearRows(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                       std::int32_t mode, ScreenDevice* device) {
    return EdgeSmearWipeRows(d, s, p, x, y, kFromTrailing, mode, device);
}

template <bool kColumns>
std::int32_t SineStretch(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                         std::int32_t mode, ScreenDevice* device) {
    return SineStretchRoutine(d, s, p, x, y, mode, device, kColumns);
}

template <bool kShortPeriod, bool kOpposite>
std::int32_t RowWave(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                     std::int32_t mode, ScreenDevice* device) {
    return RowWaveRoutine(d, s, p, x, y, mode, device, kShortPeriod, kOpposite);
}

template <std::uint8_t kAlignment>
std::int32_t Mosaic(Surface* d, Surface* s, std::int32_t p, std::int32_t x, std::int32_t y,
                    std::int32_t mode, ScreenDevice* device) {
    return MosaicRoutine(d, s, p, x, y, mode, device, kAlignment);
}

struct RoutineTable {
    // Starts as all null, so an index that nobody fills stays null and RunTransitionEffect answers
    // -1 for it.
    TransitionRoutineFunc entries[kTransitionRoutineCount] = {};

    RoutineTable() {
        for (std::int32_t i = 0; i < kTransitionRoutineCount; ++i) {
            // A family answers null for an index it does not own, which leaves the entry alone. If
            // two families claimed one index, the later of these four lines would win.
            if (TransitionRoutineFunc f = WipeRoutine(i)) entries[i] = f;
            if (TransitionRoutineFunc f = ShapeRoutine(i)) entries[i] = f;
            if (TransitionRoutineFunc f = DissolveRoutine(i)) entries[i] = f;
            if (TransitionRoutineFunc f = CellRoutine(i)) entries[i] = f;
        }
        entries[2] = &SineStretch<false>;
        entries[3] = &SineStretch<true>;
        entries[23] = &RowWave<false, false>;
        entries[24] = &RowWave<false, true>;
        entries[25] = &RowWave<true, false>;
        entries[26] = &RowWave<true, true>;
        entries[53] = &CrossfadeRoutine;
        entries[68] = &Mosaic<0>;
        entries[69] = &Mosaic<1>;
        entries[70] = &InvertRoutine;
        entries[71] = &ColumnStrips<true, 16>;
        entries[72] = &ColumnStrips<false, 16>;
        entries[73] = &ColumnStrips<true, 8>;
        entries[74] = &ColumnStrips<false, 8>;
        entries[75] = &RowStrips<true, 16>;
        entries[76] = &RowStrips<false, 16>;
        entries[77] = &RowStrips<true, 8>;
        entries[78] = &RowStrips<false, 8>;
        entries[79] = &SmearColumns<true>;
        entries[80] = &SmearColumns<false>;
        entries[81] = &SmearRows<true>;
        entries[82] = &SmearRows<false>;
    }
};

// Filled by a constructor that runs at start-up, so a lookup from another file's static
// initialiser may come too early and find null.
const RoutineTable kRoutines;

// Text bitmaps count as sources only; TakesPair does not accept them as a destination.
bool IsDirectDrawSource(std::uint8_t kind) {
    return kind == kSurfaceDirectDrawImage || kind == kSurfaceTextBitmapImage;
}

}  // namespace

TransitionRoutineFunc TransitionRoutineAt(std::int32_t index) {
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so one comparison
    // rejects both ends of the range.
    if (static_cast<std::uint32_t>(index) >= kTransitionRoutineCount) return nullptr;
    return kRoutines.entries[index];
}

namespace {

// Software images both, in a mode that draws on software images; or a DirectDraw picture drawn
// from a DirectDraw source.
bool TakesPair(std::uint8_t destinationKind, std::uint8_t sourceKind, std::int32_t mode) {
    // The destination's kind decides before the mode is looked at, so the mode asked for cannot
    // refuse a DirectDraw pair.
    if (destinationKind == kSurfaceDirectDrawImage) return IsDirectDrawSource(sourceKind);
    // A routine in mode 2 would take the destination Image for a DirectDraw surface.
    return destinationKind == kSurfacePixelBuffer && sourceKind == kSurfacePixelBuffer && mode != kDrawDirectDraw;
}

}  // namespace

std::int32_t RunTransitionEffect(std::int32_t index, Surface* destination, Surface* source,
                                 std::int32_t progress, std::int32_t x, std::int32_t y,
                                 std::int32_t mode, ScreenDevice* device) {
    if (device) {
        // With a device only the source is checked; the destination may be null here and is handed
        // on as it came.
        if (!source || !lookup_report::KindOf(source, IsDirectDrawSource(source->Kind()))) return 1;
        mode = kDrawDirectDraw;
    } else {
        if (!destination || !source) return 1;
        const bool direct = lookup_report::KindTaken(destination, destination->Kind()) == kSurfaceDirectDrawImage;
        // The pair is judged with the mode as the caller gave it, before the override below. Two
        // pixel buffers asked for in mode 2 therefore answer 1 instead of being switched to
        // another mode.
        if (!lookup_report::KindOf(destination, TakesPair(destination->Kind(), source->Kind(), mode)) ||
            !lookup_report::KindOf(source, TakesPair(destination->Kind(), source->Kind(), mode)))
            return 1;
        if (direct) mode = kDrawDirectDraw;
    }
    // The index is looked up last, so unusable surfaces answer 1 even when the index is bad as
    // well.
    const TransitionRoutineFunc routine = TransitionRoutineAt(index);
    if (!routine) return -1;
    return routine(destination, source, progress, x, y, mode, device);
}
