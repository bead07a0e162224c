/*
 * Tags each row kernel with a signature worked out from its function type, and fills the
 * process-wide kernel slots with the portable kernels. Each entry of kPortableKernels passes
 * through Kernel, which asks the SignatureOf overloads for the tag before the type is erased into
 * PixelOperation. InitPortableKernels copies the erased pointers into KernelDispatch and
 * UnguardedDispatch and builds the shared tables; FillPixelOpLibrary runs it before the SIMD
 * selection and copies KernelDispatch into the library object afterwards. A kernel's position in
 * the table is its only link to its word.
 */
#include "pixelops/library/kernel_dispatch.h"

#include "pixelops/library/blend_tables.h"
#include "pixelops/kernels/row_kernels.h"

namespace pixelops {

// All entries are null from static initialisation until InitPortableKernels has run, so nothing
// may call through a slot before that. Index i stands for word 27 + i: word 27 sits at 0, word 150
// at 123 and word 234 at 207. A library object holds copies of these pointers, so a slot changed
// later does not change the words of an object filled earlier.
PixelOperation KernelDispatch[kKernelSlotCount];
// FillPixelOpLibrary copies only KernelDispatch into an object, never this table. Code that takes
// a kernel from here must already have checked the whole rectangle for overlap, and code that
// replaces an entry in one table has to consider the same index in the other, or the two may run
// different kernels for one word.
PixelOperation UnguardedDispatch[kKernelSlotCount];

namespace {

// The signature of a kernel by its exact type; any other type reads no row of pixels.
constexpr KernelSignature SignatureOf(RowKernel) { return KernelSignature::Row; }
// The parameter is unnamed because only its type counts. For a kernel of exactly this type both
// this overload and the template below match, and C++ prefers the non-template one, so the result
// is RowOpacity. Without this overload the call would still compile, through the template, and the
// kernel would be tagged Other, which claims that it reads no row of pixels.
constexpr KernelSignature SignatureOf(RowKernelOpacity) { return KernelSignature::RowOpacity; }
constexpr KernelSignature SignatureOf(StretchKernel) { return KernelSignature::Stretch; }
// Pointers to functions with different parameter lists do not convert to one another, so a stretch
// kernel with opacity can match only this overload and the template, not the plain stretch
// overload.
constexpr KernelSignature SignatureOf(StretchKernelOpacity) {
    return KernelSignature::StretchOpacity;
}
// If two of the kernel aliases came to name the same function type, the second overload would
// redefine the first and the build would stop, so the tags cannot merge unnoticed.
constexpr KernelSignature SignatureOf(BilinearStretchKernel) { return KernelSignature::Bilinear; }
constexpr KernelSignature SignatureOf(BilinearStretchKernelOpacity) {
    return KernelSignature::BilinearOpacity;
}
constexpr KernelSignature SignatureOf(AffineKernel) { return KernelSignature::Affine; }
constexpr KernelSignature SignatureOf(AffineKernelOpacity) {
    return KernelSignature::AffineOpacity;
}
// The five types from here to AverageLinesKernel have no opacity twin. A variant with another
// parameter list would need a new enumerator in kernel_dispatch.h as well as an overload here;
// until it had both it would be tagged Other.
constexpr KernelSignature SignatureOf(CrossfadeKernel) { return KernelSignature::Crossfade; }
constexpr KernelSignature SignatureOf(RuleLineKernel) { return KernelSignature::RuleLine; }
constexpr KernelSignature SignatureOf(RuleLineSwitchKernel) { return KernelSignature::RuleSwitch; }
constexpr KernelSignature SignatureOf(LineDoubleKernel) { return KernelSignature::LineDouble; }
// A new overload belongs up here with the others, above Kernel. The call inside Kernel finds the
// overloads declared before it; one placed further down would be passed over for the template,
// with no error, and its kernels would be tagged Other.
constexpr KernelSignature SignatureOf(AverageLinesKernel) { return KernelSignature::AverageLines; }
// Takes whatever no overload matches exactly, so a function of any type can be listed in the
// table. The price is that a kernel whose parameters change by even one type drops from its old
// tag to Other without a diagnostic. After changing a kernel's declaration or a kernel alias, make
// sure that the two still agree.
template <class F>
constexpr KernelSignature SignatureOf(F) {
    return KernelSignature::Other;
}

// F is deduced as the function's own type, so the table need not state a signature by hand.
// Deduction needs a single function behind the name: an overloaded kernel name would not compile
// in the table without a cast. Kernel is not constexpr, so the language does not promise a table
// filled at compile time; a static initialiser in another file might still see null entries.
template <class F>
PortableKernel Kernel(F* kernel) {
    // The signature has to be taken here, while the type is still known: after the cast all
    // kernels have the same type and would all get the same tag. The cast also ends type checking,
    // so a caller must cast the pointer back to the kernel's real type before the call; calling
    // through a different function type is undefined behaviour.
    return {reinterpret_cast<PixelOperation>(kernel), SignatureOf(kernel)};
}

}  // namespace

// Entry i belongs to word 27 + i, and only the order says so; the compiler does not check the
// numbers at the line ends. Words 27 to 234 make 234 - 27 + 1 = 208 entries. One too many fails to
// compile, but one too few leaves the last entry null and tagged Other, with each kernel after the
// gap one word early. Two swapped entries also compile, because Kernel has erased their types. A
// word that shares another's function still needs its own line, as word 98 does at index 71.
const PortableKernel kPortableKernels[kKernelSlotCount] = {
    Kernel(AlphaBlendLine),                                         // 27
    Kernel(AlphaBlendLineHoldAlpha),                                // 28
    Kernel(AlphaBlendLineOpacity),                                  // 29
    Kernel(AlphaBlendLineHoldAlphaOpacity),                         // 30
    Kernel(AlphaBlendLineOntoAlpha),                                // 31
    Kernel(AlphaBlendLineOntoAdditiveAlpha),                        // 32
    Kernel(AlphaBlendLineOntoAlphaOpacity),                         // 33
    Kernel(AlphaBlendLineOntoAdditiveAlphaOpacity),                 // 34
    Kernel(BlendColorUnderLine),                                    // 35
    Kernel(AdditiveAlphaBlendLine),                                 // 36
    Kernel(AdditiveAlphaBlendLineHoldAlpha),                        // 37
    Kernel(AdditiveAlphaBlendLineOpacity),                          // 38
    Kernel(AdditiveAlphaBlendLineHoldAlphaOpacity),                 // 39
    Kernel(AdditiveAlphaBlendLineOntoAdditiveAlpha),                // 40
    Kernel(AdditiveAlphaBlendLineOntoAdditiveAlphaOpacity),         // 41
    Kernel(ConvertAdditiveAlphaToAlphaLine),                        // 42
    Kernel(ConvertAlphaToAdditiveAlphaLine),                        // 43
    Kernel(StretchAlphaBlendLine),                                  // 44
    Kernel(StretchAlphaBlendLineHoldAlpha),                         // 45
    Kernel(StretchAlphaBlendLineOpacity),                           // 46
    Kernel(StretchAlphaBlendLineHoldAlphaOpacity),                  // 47
    Kernel(StretchAlphaBlendLineOntoAlpha),                         // 48
    Kernel(StretchAlphaBlendLineOntoAdditiveAlpha),                 // 49
    Kernel(StretchAlphaBlendLineOntoAlphaOpacity),                  // 50
    Kernel(StretchAlphaBlendLineOntoAdditiveAlphaOpacity),          // 51
    Kernel(StretchAdditiveAlphaBlendLine),                          // 52
    Kernel(BilinearStretchAdditiveAlphaBlendLine),                  // 53
    Kernel(StretchAdditiveAlphaBlendLineHoldAlpha),                 // 54
    Kernel(StretchAdditiveAlphaBlendLineOpacity),                   // 55
    Kernel(BilinearStretchAdditiveAlphaBlendLineOpacity),           // 56
    Kernel(StretchAdditiveAlphaBlendLineHoldAlphaOpacity),          // 57
    Kernel(StretchAdditiveAlphaBlendLineOntoAdditiveAlpha),         // 58
    Kernel(StretchAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity),  // 59
    Kernel(AffineAlphaBlendLine),                                   // 60
    Kernel(AffineAlphaBlendLineHoldAlpha),                          // 61
    Kernel(AffineAlphaBlendLineOpacity),                            // 62
    Kernel(AffineAlphaBlendLineHoldAlphaOpacity),                   // 63
    Kernel(AffineAlphaBlendLineOntoAlpha),                          // 64
    Kernel(AffineAlphaBlendLineOntoAdditiveAlpha),                  // 65
    Kernel(AffineAlphaBlendLineOntoAlphaOpacity),                   // 66
    Kernel(AffineAlphaBlendLineOntoAdditiveAlphaOpacity),           // 67
    Kernel(AffineAdditiveAlphaBlendLine),                           // 68
    Kernel(BilinearAffineAdditiveAlphaBlendLine),                   // 69
    Kernel(AffineAdditiveAlphaBlendLineHoldAlpha),                  // 70
    Kernel(AffineAdditiveAlphaBlendLineOpacity),                    // 71
    Kernel(BilinearAffineAdditiveAlphaBlendLineOpacity),            // 72
    Kernel(AffineAdditiveAlphaBlendLineHoldAlphaOpacity),           // 73
    Kernel(AffineAdditiveAlphaBlendLineOntoAdditiveAlpha),          // 74
    Kernel(AffineAdditiveAlphaBlendLineOntoAdditiveAlphaOpacity),   // 75
    Kernel(CopyOpaqueLine),                                         // 76
    Kernel(ConstAlphaBlendLine),                                    // 77
    Kernel(ConstAlphaBlendLineHoldAlpha),                           // 78
    Kernel(ConstAlphaBlendLineOntoAlpha),                           // 79
    Kernel(ConstAlphaBlendLineOntoAdditiveAlpha),                   // 80
    Kernel(StretchCopyOpaqueLine),                                  // 81
    Kernel(StretchConstAlphaBlendLine),                             // 82
    Kernel(BilinearStretchConstAlphaBlendLine),                     // 83
    Kernel(StretchConstAlphaBlendLineHoldAlpha),                    // 84
    Kernel(StretchConstAlphaBlendLineOntoAlpha),                    // 85
    Kernel(StretchConstAlphaBlendLineOntoAdditiveAlpha),            // 86
    Kernel(AffineCopyOpaqueLine),                                   // 87
    Kernel(AffineConstAlphaBlendLine),                              // 88
    Kernel(BilinearAffineConstAlphaBlendLine),                      // 89
    Kernel(AffineConstAlphaBlendLineHoldAlpha),                     // 90
    Kernel(AffineConstAlphaBlendLineOntoAlpha),                     // 91
    Kernel(AffineConstAlphaBlendLineOntoAdditiveAlpha),             // 92
    Kernel(CrossfadeLine),                                          // 93
    Kernel(CrossfadeLineAdditiveAlpha),                             // 94
    Kernel(CrossfadeLineWithAlpha),                                 // 95
    Kernel(InitRuleTransitionTable),                                // 96
    Kernel(InitRuleTransitionTableWithAlpha),                       // 97
    Kernel(InitRuleTransitionTableWithAlpha),                       // 98
    Kernel(RuleTransitionLine),                                     // 99
    Kernel(RuleTransitionLineSwitch),                               // 100
    Kernel(RuleTransitionLineWithAlpha),                            // 101
    Kernel(RuleTransitionLineWithAlphaSwitch),                      // 102
    Kernel(RuleTransitionLineAdditiveAlpha),                        // 103
    Kernel(RuleTransitionLineAdditiveAlphaSwitch),                  // 104
    Kernel(ConstColorAlphaBlendLine),                               // 105
    Kernel(ConstColorAlphaBlendLineOntoAlpha),                      // 106
    Kernel(ConstColorAlphaBlendLineOntoAdditiveAlpha),              // 107
    Kernel(RemoveOpacityLine),                                      // 108
    Kernel(AddBlendLine),                                           // 109
    Kernel(AddBlendLineHoldAlpha),                                  // 110
    Kernel(AddBlendLineOpacity),                                    // 111
    Kernel(AddBlendLineHoldAlphaOpacity),                           // 112
    Kernel(SubBlendLine),                                           // 113
    Kernel(SubBlendLineHoldAlpha),                                  // 114
    Kernel(SubBlendLineOpacity),                                    // 115
    Kernel(SubBlendLineHoldAlphaOpacity),                           // 116
    Kernel(MulBlendLine),                                           // 117
    Kernel(MulBlendLineHoldAlpha),                                  // 118
    Kernel(MulBlendLineOpacity),                                    // 119
    Kernel(MulBlendLineHoldAlphaOpacity),                           // 120
    Kernel(ColorDodgeBlendLine),                                    // 121
    Kernel(ColorDodgeBlendLineHoldAlpha),                           // 122
    Kernel(ColorDodgeBlendLineOpacity),                             // 123
    Kernel(ColorDodgeBlendLineHoldAlphaOpacity),                    // 124
    Kernel(DarkenBlendLine),                                        // 125
    Kernel(DarkenBlendLineHoldAlpha),                               // 126
    Kernel(DarkenBlendLineOpacity),                                 // 127
    Kernel(DarkenBlendLineHoldAlphaOpacity),                        // 128
    Kernel(LightenBlendLine),                                       // 129
    Kernel(LightenBlendLineHoldAlpha),                              // 130
    Kernel(LightenBlendLineOpacity),                                // 131
    Kernel(LightenBlendLineHoldAlphaOpacity),                       // 132
    Kernel(ScreenBlendLine),                                        // 133
    Kernel(ScreenBlendLineHoldAlpha),                               // 134
    Kernel(ScreenBlendLineOpacity),                                 // 135
    Kernel(ScreenBlendLineHoldAlphaOpacity),                        // 136
    Kernel(StretchCopyLine),                                        // 137
    Kernel(BilinearStretchCopyLine),                                // 138
    Kernel(InterpolateLineDoubleForward),                           // 139
    Kernel(InterpolateLineDoubleBackward),                          // 140
    Kernel(AverageTwoLines),                                        // 141
    Kernel(StretchColorCopyLine),                                   // 142
    Kernel(AffineCopyLine),                                         // 143
    Kernel(BilinearAffineCopyLine),                                 // 144
    Kernel(AffineColorCopyLine),                                    // 145
    Kernel(KeyColorToAlphaLine),                                    // 146
    Kernel(CopyAlphaLine),                                          // 147
    Kernel(CopyColorLine),                                          // 148
    Kernel(CopyMaskToAlphaLine),                                    // 149
    Kernel(FillArgbLine),                                           // 150
    Kernel(FillArgbLine),                                           // 151
    Kernel(FillColorLine),                                          // 152
    Kernel(FillAlphaLine),                                          // 153
    Kernel(BoxBlurAddSubSum16Line),                                 // 154
    Kernel(BoxBlurAddSubSum16LineWithAlpha),                        // 155
    Kernel(BoxBlurAddSubSum32Line),                                 // 156
    Kernel(BoxBlurAddSubSum32LineWithAlpha),                        // 157
    Kernel(BoxBlurAverage16Line),                                   // 158
    Kernel(BoxBlurAverage16LineWithAlpha),                          // 159
    Kernel(BoxBlurAverage32Line),                                   // 160
    Kernel(BoxBlurAverage32LineWithAlpha),                          // 161
    Kernel(SwapLine8),                                              // 162
    Kernel(SwapLine32),                                             // 163
    Kernel(ReverseLine8),                                           // 164
    Kernel(ReverseLine32),                                          // 165
    Kernel(GrayScaleLine),                                          // 166
    Kernel(InitGammaTable),                                         // 167
    Kernel(ReleaseGammaTable),                                      // 168
    Kernel(ApplyGammaLine),                                         // 169
    Kernel(ApplyGammaLineAdditiveAlpha),                            // 170
    Kernel(LayerNormalBlendLine),                                   // 171
    Kernel(LayerNormalBlendLineOpacity),                            // 172
    Kernel(LayerNormalBlendLineHoldAlpha),                          // 173
    Kernel(LayerNormalBlendLineHoldAlphaOpacity),                   // 174
    Kernel(LayerAdditiveBlendLine),                                 // 175
    Kernel(LayerAdditiveBlendLineOpacity),                          // 176
    Kernel(LayerAdditiveBlendLineHoldAlpha),                        // 177
    Kernel(LayerAdditiveBlendLineHoldAlphaOpacity),                 // 178
    Kernel(LayerSubtractiveBlendLine),                              // 179
    Kernel(LayerSubtractiveBlendLineOpacity),                       // 180
    Kernel(LayerSubtractiveBlendLineHoldAlpha),                     // 181
    Kernel(LayerSubtractiveBlendLineHoldAlphaOpacity),              // 182
    Kernel(LayerMultiplyBlendLine),                                 // 183
    Kernel(LayerMultiplyBlendLineOpacity),                          // 184
    Kernel(LayerMultiplyBlendLineHoldAlpha),                        // 185
    Kernel(LayerMultiplyBlendLineHoldAlphaOpacity),                 // 186
    Kernel(LayerScreenBlendLine),                                   // 187
    Kernel(LayerScreenBlendLineOpacity),                            // 188
    Kernel(LayerScreenBlendLineHoldAlpha),                          // 189
    Kernel(LayerScreenBlendLineHoldAlphaOpacity),                   // 190
    Kernel(LayerOverlayBlendLine),                                  // 191
    Kernel(LayerOverlayBlendLineOpacity),                           // 192
    Kernel(LayerOverlayBlendLineHoldAlpha),                         // 193
    Kernel(LayerOverlayBlendLineHoldAlphaOpacity),                  // 194
    Kernel(LayerHardLightBlendLine),                                // 195
    Kernel(LayerHardLightBlendLineOpacity),                         // 196
    Kernel(LayerHardLightBlendLineHoldAlpha),                       // 197
    Kernel(LayerHardLightBlendLineHoldAlphaOpacity),                // 198
    Kernel(LayerSoftLightBlendLine),                                // 199
    Kernel(LayerSoftLightBlendLineOpacity),                         // 200
    Kernel(LayerSoftLightBlendLineHoldAlpha),                       // 201
    Kernel(LayerSoftLightBlendLineHoldAlphaOpacity),                // 202
    Kernel(LayerColorDodgeBlendLine),                               // 203
    Kernel(LayerColorDodgeBlendLineOpacity),                        // 204
    Kernel(LayerColorDodgeBlendLineHoldAlpha),                      // 205
    Kernel(LayerColorDodgeBlendLineHoldAlphaOpacity),               // 206
    Kernel(LayerColorDodgePreAlphaBlendLine),                       // 207
    Kernel(LayerColorDodgePreAlphaBlendLineOpacity),                // 208
    Kernel(LayerColorDodgePreAlphaBlendLineHoldAlpha),              // 209
    Kernel(LayerColorDodgePreAlphaBlendLineHoldAlphaOpacity),       // 210
    Kernel(LayerColorBurnBlendLine),                                // 211
    Kernel(LayerColorBurnBlendLineOpacity),                         // 212
    Kernel(LayerColorBurnBlendLineHoldAlpha),                       // 213
    Kernel(LayerColorBurnBlendLineHoldAlphaOpacity),                // 214
    Kernel(LayerLightenBlendLine),                                  // 215
    Kernel(LayerLightenBlendLineOpacity),                           // 216
    Kernel(LayerLightenBlendLineHoldAlpha),                         // 217
    Kernel(LayerLightenBlendLineHoldAlphaOpacity),                  // 218
    Kernel(LayerDarkenBlendLine),                                   // 219
    Kernel(LayerDarkenBlendLineOpacity),                            // 220
    Kernel(LayerDarkenBlendLineHoldAlpha),                          // 221
    Kernel(LayerDarkenBlendLineHoldAlphaOpacity),                   // 222
    Kernel(LayerDifferenceBlendLine),                               // 223
    Kernel(LayerDifferenceBlendLineOpacity),                        // 224
    Kernel(LayerDifferenceBlendLineHoldAlpha),                      // 225
    Kernel(LayerDifferenceBlendLineHoldAlphaOpacity),               // 226
    Kernel(LayerDifferencePreAlphaBlendLine),                       // 227
    Kernel(LayerDifferencePreAlphaBlendLineOpacity),                // 228
    Kernel(LayerDifferencePreAlphaBlendLineHoldAlpha),              // 229
    Kernel(LayerDifferencePreAlphaBlendLineHoldAlphaOpacity),       // 230
    Kernel(LayerExclusionBlendLine),                                // 231
    Kernel(LayerExclusionBlendLineOpacity),                         // 232
    Kernel(LayerExclusionBlendLineHoldAlpha),                       // 233
    Kernel(LayerExclusionBlendLineHoldAlphaOpacity),                // 234
};

// Each call rewrites every slot of both tables and so undoes any replacement made since the last
// one. That is why FillPixelOpLibrary calls it before SelectSimdKernels: in the other order the
// portable kernels would overwrite the chosen ones.
void InitPortableKernels() {
    // The chained assignment gives both tables the same pointer, so they start out identical. Only
    // the kernel member is copied; the signature stays in kPortableKernels, to be looked up there
    // by the same index.
    for (int i = 0; i < kKernelSlotCount; ++i)
        KernelDispatch[i] = UnguardedDispatch[i] = kPortableKernels[i].kernel;
    // Both builders are called on each run, with no check here for tables built earlier.
    BuildCompositeTables();
    BuildBlendCurveTables();
}

}  // namespace pixelops
