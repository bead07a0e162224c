/*
 * Replaces the kernels in both dispatch tables with markers that stamp their own word into the
 * pixels they are asked to draw, so a test can read from the picture which kernel ran. MarkerWord
 * takes the stamp apart again. The tables are process-wide, so markers stay until the kernels are
 * set up anew. Apart from that, it lists the processor records that can be tried on this machine.
 */
#include "tests/pixelops/rects/rect_test_support.h"

#include <utility>

namespace pixelopstest {

using pixelops::Pixel;

namespace {

constexpr Pixel kMarkerTag = 0xABCD0000;

template <int Word>
void QMXGL_CALL RowMarker(Pixel* dst, const Pixel*, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) dst[i] = kMarkerTag | Word;
}
template <int Word>
void QMXGL_CALL SpanMarker(Pixel* dst, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) dst[i] = kMarkerTag | Word;
}

template <std::size_t... I>
void Install(bool rows, std::index_sequence<I...>) {
    // Slot i gets the marker for kFirstKernelWord + i.
    const ::PixelOperation markers[] = {
        (rows ? reinterpret_cast<::PixelOperation>(RowMarker<kFirstKernelWord + I>)
              : reinterpret_cast<::PixelOperation>(SpanMarker<kFirstKernelWord + I>))...};
    for (std::size_t i = 0; i < sizeof...(I); ++i)
        pixelops::KernelDispatch[i] = pixelops::UnguardedDispatch[i] = markers[i];
}

}  // namespace

void InstallMarkerKernels(bool rowSignature) {
    Install(rowSignature, std::make_index_sequence<kKernelSlotCount>());
}

int MarkerWord(Pixel p) {
    return (p & 0xFFFF0000) == kMarkerTag ? static_cast<int>(p & 0xFFFF) : 0;
}

std::vector<ProcessorForm> ProcessorFormsHere() {
    pixelops::HardwareProcessorProbe probe;
    pixelops::ProcessorIdentity identity{};
    const std::uint32_t flags =
        pixelops::DetectCpuFeatures(probe, identity) ? identity.features : 0u;
    std::vector<ProcessorForm> forms;
    CpuInfoRecord record = {};
    record.fpu = 1;
    record.mmx = 1;
    if (flags & pixelops::kCpuMmx) forms.push_back({"MMX", record});
    // The MMX entry above already holds its own copy, so this affects just the next one.
    record.mmxExt = 1;
    if ((flags & pixelops::kCpuMmx) && (flags & pixelops::kCpuMmxExt))
        forms.push_back({"MMX-ext", record});
    return forms;
}

}  // namespace pixelopstest
