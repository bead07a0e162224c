// Content and doubles for the frame's layer tests: an archive of character pictures with origins
// (a pattern of their own each, so colour filters show), layer services over a test registry and
// scheduler, a stand-in "bg_anime" effect that answers its queries from fields the test (or its
// step hook) sets and records every control call, and a bg_zoom assist that shows and reports a
// fixed rectangle.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "effects/interfaces/bg_layer_screens.h"
#include "effects/objects/effect_base.h"
#include "framework/interfaces/deleting_destructor.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/plugins/effect_registry.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/screens/tgs_layer_services.h"
#include "tests/support/fake_tgs_host.h"
#include "tests/support/tgs_screen_doubles.h"
#include "tools/content/elg_writer.h"
#include "tools/content/qpk_writer.h"

namespace testsupport {

// Pictures: name, size and origin.
struct LayerPicture {
    std::string name;
    std::uint16_t width;
    std::uint16_t height;
    std::int16_t originX;
    std::int16_t originY;
    std::uint8_t alpha = 0xFF;
};

// A picture whose pixels vary across it (every colour channel its own ramp, one alpha).
inline std::vector<std::uint8_t> PatternedPicture(const LayerPicture& p) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(p.width) * p.height);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t r = (x * 7 + y) & 0xFF;
            const std::uint32_t g = (y * 5 + 40) & 0xFF;
            const std::uint32_t b = (x * 3 + y * 2 + 90) & 0xFF;
            pixels[y * p.width + x] = static_cast<std::uint32_t>(p.alpha) << 24 | r << 16 | g << 8 | b;
        }
    }
    std::vector<ElgStream> streams;
    streams.push_back(ElgStream::Encode(ElgStream::kPixelCode, pixels, p.width));
    std::vector<std::uint32_t> alpha(pixels.size(), p.alpha);
    streams.push_back(ElgStream::Encode(ElgStream::kByteCode, alpha));
    return ElgFile(32, p.width, p.height).Origin(p.originX, p.originY).Streams(streams).Bytes();
}

// The layer archive: CHR/AKA01.ELG, CHR/AOI01.ELG, CHR/MOB01.ELG (characters and a stranger),
// CHR/AB.ELG (a name of two letters), CHR/GLASS.ELG (half transparent) and BG/BG03C.ELG (a
// patterned background).
inline QpkWriter LayerArchive(const std::vector<LayerPicture>& pictures) {
    QpkWriter qpk;
    for (const LayerPicture& p : pictures) {
        std::string stored = p.name;
        for (char& c : stored)
            if (c == '/') c = '\\';
        qpk.Add(stored, PatternedPicture(p));
    }
    return qpk;
}

inline const std::vector<LayerPicture>& DefaultLayerPictures() {
    static const std::vector<LayerPicture> pictures = {
        {"CHR/AKA01.ELG", 64, 128, 480, 448}, {"CHR/AOI01.ELG", 48, 96, 100, 300},
        {"CHR/MOB01.ELG", 32, 32, 0, 0},      {"CHR/AB.ELG", 16, 16, 10, 20},
        {"CHR/GLASS.ELG", 200, 100, 300, 200, 0x80}, {"BG/BG03C.ELG", 1024, 576, 0, 0},
    };
    return pictures;
}

// The stand-in bg_anime: the newest one is Last().
class FakeBgAnime : public WithDeletingDestructor<FakeBgAnime, EffectBase> {
public:
    FakeBgAnime() { Last() = this; }
    ~FakeBgAnime() {
        if (Last() == this) Last() = nullptr;
        ++Deleted();
    }
    static FakeBgAnime*& Last() {
        static FakeBgAnime* last = nullptr;
        return last;
    }
    static int& Deleted() {
        static int deleted = 0;
        return deleted;
    }
    static int& RefuseSetup() {
        static int refuse = 0;
        return refuse;
    }
    // Set: the set-up throws, as a plug-in's set-up that runs out of memory does.
    static bool& ThrowOnSetup() {
        static bool fail = false;
        return fail;
    }

    std::int32_t XM_METHOD Kind() override { return 15000; }
    std::int32_t XM_METHOD Step(std::uint32_t) override {
        ++steps;
        if (onStep) onStep(*this);
        return ended ? 1 : 0;
    }
    void XM_METHOD Finish() override { finished = true; }
    const char* XM_METHOD Name() override { return "bg_anime"; }
    std::uint8_t XM_METHOD Category() override { return 0; }
    std::int32_t XM_METHOD Setup(TaskScheduler* scheduler, ScreenBuffer* target, const std::int32_t* words) override {
        if (ThrowOnSetup()) throw std::bad_alloc();
        if (RefuseSetup()) return 1;
        this->target = target;
        setupWords.assign(words, words + 6);
        folder = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(words[1]));
        return scheduler && scheduler->Add(this) == 0 ? 0 : 4;
    }
    std::int32_t XM_METHOD ChangeParams(const std::int32_t* words) override {
        changes.push_back({words[0], words[1], words[2]});
        if (words[0] == 4) state = 0;
        if (words[0] == 1) state = 1;
        return changeResult;
    }
    std::int32_t XM_METHOD Control(const std::int32_t* words) override {
        queries.push_back(words[0]);
        switch (words[0]) {
        case 0: return state;
        case 1: return loopsAtLabel;
        case 4: return nextLabel;
        case 5: return nextLabelRange;
        default: return -1;
        }
    }

    ScreenBuffer* target = nullptr;
    std::vector<std::int32_t> setupWords;
    std::string folder;
    std::vector<std::vector<std::int32_t>> changes;
    std::vector<std::int32_t> queries;
    std::int32_t changeResult = 0;
    std::int32_t state = 0;
    std::int32_t loopsAtLabel = 0;
    std::int32_t nextLabel = -1;
    std::int32_t nextLabelRange = -1;
    int steps = 0;
    bool ended = false;
    bool finished = false;
    std::function<void(FakeBgAnime&)> onStep;
};

inline EffectObject* XM_CDECL CreateFakeBgAnime(std::int32_t) { return new FakeBgAnime; }

// The rectangle the stand-in bg_zoom assist shows and reports (left, top, width, height).
constexpr std::int32_t kZoomShown[4] = {128, 72, 768, 432};

// Words: 0 screen, 1 x, 2 y, 3 zoom text, 4-7 out-words. Refuses (1) a zoom text "0".
inline std::int32_t XM_CDECL FakeZoomAssist(const std::int32_t* words) {
    ScreenBuffer* buffer = ScreenToScreenBuffer(reinterpret_cast<Surface*>(static_cast<std::uintptr_t>(words[0])));
    if (!buffer) return -1;
    const char* zoom = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(words[3]));
    if (zoom && std::string(zoom) == "0") return 1;
    const RECT shown = {kZoomShown[0], kZoomShown[1], kZoomShown[0] + kZoomShown[2], kZoomShown[1] + kZoomShown[3]};
    buffer->GetCanvas()->SetSourceRect(0, 0, 1024, 576, &shown);
    for (int i = 0; i < 4; ++i) *reinterpret_cast<std::int32_t*>(static_cast<std::uintptr_t>(words[4 + i])) = kZoomShown[i];
    return 0;
}

class FakeLayerServices : public TgsLayerServices {
public:
    EffectRegistry* Effects() override { return registry; }
    TaskScheduler* EffectScheduler() override { return &scheduler; }
    TransitionRegistry* Transitions() override { return transitions; }
    bool KeepThreadPriority() override { return keepPriority; }
    std::int32_t CharacterCount() override { return hasTable ? static_cast<std::int32_t>(characters.size()) : -1; }
    const char* CharacterName(std::int32_t i) override { return characters[static_cast<std::size_t>(i)].c_str(); }

    EffectRegistry* registry = nullptr;
    TransitionRegistry* transitions = nullptr;
    TaskScheduler scheduler;
    bool keepPriority = false;
    bool hasTable = true;
    std::vector<std::string> characters;
};

class LayeredScreenServices : public FakeScreenServices {
public:
    TgsLayerServices* LayerServices() override { return &layers; }
    FakeLayerServices layers;
};

// A host whose frame function steps the layer scheduler once per turn.
class SteppingTgsHost : public FakeTgsHost {
public:
    int RunFrame() override {
        if (stepped) stepped->RunDue(0);
        return FakeTgsHost::RunFrame();
    }
    TaskScheduler* stepped = nullptr;
};

}  // namespace testsupport
