/*
 * Connects a TGS frame's screen to the running application. BindParts puts the part group and the
 * panel on the frame's canvas, notes that canvas's serial and returns a builder; FollowScreen
 * moves the binding to a new canvas and UnbindParts takes it back, both going by the serial to
 * tell their own binding from a script's. All instances share one deletion listener, which points
 * at the builder bound last, so a builder must be unheard before it is freed. HoldScreen and
 * LetGoScreen pair up as pins.
 */
#include "game/script/tgs_game_screen_services.h"

#include "framework/interfaces/task_scheduling.h"
#include "framework/util/lookup_report.h"
#include "game/app/application.h"
#include "game/commands/device_command_services.h"
#include "game/commands/ui_part_pins.h"
#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/surfaces/gdi_screen.h"
#include "scenario/text/game_part_group.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/ui/ui_panel.h"

namespace {

// The bar's buttons are parts of the application's panel, which scripts may delete under the
// frame (711, 714, 715): the builder bound now hears the panel's notice, and its views of them
// let go before the parts go.
class BuilderNotice final : public UiPartDeletionListener {
public:
    void OnUiPartDeleting(UiPart* part) override {
        if (builder) builder->ForgetPart(part);
    }
    // Unheard by the services before they free or replace the builder. held: leaves
    RealScreenBuilder* builder = nullptr;
};

BuilderNotice& Notice() {
    static BuilderNotice notice;
    return notice;
}

// A builder that goes stops hearing the notice.
void Unhear(const RealScreenBuilder* builder) {
    // Clears the pointer only when it names this builder: another instance may have bound its own
    // since, and that one must go on hearing.
    if (builder && Notice().builder == builder) Notice().builder = nullptr;
}

std::uint32_t WordOf(const void* object) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
}

}  // namespace

TgsGameScreenServices::TgsGameScreenServices(ScriptEngine& engine) : m_engine(engine) {}

TgsGameScreenServices::~TgsGameScreenServices() { Unhear(m_builder.get()); }

GdiScreen* TgsGameScreenServices::ScriptScreen(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    Surface* const surface = device ? device->FindSurface(word) : nullptr;
    // The kind is tested before the cast, since a word may name a surface of another kind; a word
    // the device does not know gives null.
    return surface && lookup_report::Kind(word, surface->Kind() == kSurfaceGdiScreen) ? static_cast<GdiScreen*>(surface)
                                                                                      : nullptr;
}

void TgsGameScreenServices::GameSize(std::int32_t* width, std::int32_t* height) {
    *width = TgsFrame::kScreenWidth;
    *height = TgsFrame::kScreenHeight;
}

std::int32_t TgsGameScreenServices::AttachScreen(GdiScreen* screen) {
    ScreenDevice* const device = CommandScreenDevice();
    return device ? device->AttachGameImage(screen) : 1;
}

void TgsGameScreenServices::DetachScreen(GdiScreen* screen) {
    ScreenDevice* const device = CommandScreenDevice();
    // Only the screen now shown is taken down: if another has been attached meanwhile, a late
    // detach leaves it in place.
    if (device && screen && device->GameImage() == screen) device->AttachGameImage(nullptr);
}

TgsScreenBuilder* TgsGameScreenServices::BindParts(ScreenBuffer* screen) {
    Application* const app = Application::Current();
    Canvas* const canvas = screen ? screen->GetCanvas() : nullptr;
    // Leaves before anything changes, so a failed call keeps the earlier binding and builder.
    if (!app || !canvas) return nullptr;
    m_canvasSerial = canvas->Serial();
    app->PartGroup().BindCanvas(canvas);
    app->Panel().BindCanvas(canvas);
    // The assignment below frees the old builder, so the listener must drop it first; it gets the
    // new one once m_builder owns it.
    Unhear(m_builder.get());
    m_builder = std::make_unique<RealScreenBuilder>(app->Panel(), app->PartGroup(), &app->PartGroup(), canvas,
                                                    &app->SoundScheduler());
    AddUiPartDeletionListener(&Notice());
    Notice().builder = m_builder.get();
    return m_builder.get();
}

bool TgsGameScreenServices::BoundHere(const Canvas* canvas) const {
    return canvas && canvas->Serial() == m_canvasSerial;
}

void TgsGameScreenServices::UnbindParts() {
    Unhear(m_builder.get());
    m_builder.reset();
    Application* const app = Application::Current();
    if (app) {
        // Lets go only of a canvas bound here. If serial 7 was bound and a script has since put
        // the panel on serial 9, the panel keeps 9.
        if (BoundHere(app->PartGroup().Display())) app->PartGroup().BindCanvas(nullptr);
        if (BoundHere(app->Panel().BoundCanvas())) app->Panel().BindCanvas(nullptr);
    }
    m_canvasSerial = 0;
}

void TgsGameScreenServices::FollowScreen(ScreenBuffer* screen) {
    Application* const app = Application::Current();
    Canvas* const canvas = screen ? screen->GetCanvas() : nullptr;
    if (!app || !m_builder || !canvas || canvas->Serial() == m_canvasSerial) return;
    // The release of the partner that holds the old canvas unbound them; a script's own binding
    // to another canvas is left alone.
    UiPanel& panel = app->Panel();
    if (!panel.BoundCanvas() || BoundHere(panel.BoundCanvas())) panel.BindCanvas(canvas);
    GamePartGroup& group = app->PartGroup();
    if (!group.Display() || BoundHere(group.Display())) group.BindCanvas(canvas);
    // Stored after both tests, which need the old serial. With 7 stored and a new canvas of serial
    // 8, a panel on 7 or on none moves to 8 and one on 9 stays; 8 is stored either way.
    m_canvasSerial = canvas->Serial();
}

bool TgsGameScreenServices::HoldScreen(ScreenBuffer* screen) {
    ScreenDevice* const device = CommandScreenDevice();
    if (!device || !screen) return false;
    std::uint32_t word = 0;
    device->ForEachSurface([&](Surface* surface) {
        // The walk is not stopped from here, so word doubles as the found mark: 0 means still
        // searching, and the first match is kept.
        if (word == 0 && device->FindScreenBuffer(WordOf(surface)) == screen) word = WordOf(surface);
    });
    if (word == 0 || !device->Pin(word)) return false;
    // Recorded only after the pin succeeded. Each true answer adds an entry, so a screen held
    // twice must be let go twice.
    m_holds.push_back(Hold{device, screen, word});
    return true;
}

void TgsGameScreenServices::LetGoScreen(ScreenBuffer* screen) {
    for (auto it = m_holds.begin(); it != m_holds.end(); ++it) {
        if (it->screen != screen) continue;
        // Copied because erase destroys the entry and invalidates the iterator; one call ends one
        // hold.
        const Hold hold = *it;
        m_holds.erase(it);
        // A device that has since gone took its pins with it.
        if (hold.device == CommandScreenDevice()) hold.device->Unpin(hold.word);
        return;
    }
}

void TgsGameScreenServices::PictureGoing(Image* picture) {
    if (ScreenDevice* const device = CommandScreenDevice()) device->PictureGoing(picture);
}

SoundManager* TgsGameScreenServices::Sounds() { return &m_engine.Sound(); }

const std::uint8_t* TgsGameScreenServices::Settings(std::size_t* size) {
    const std::uint8_t* block = m_engine.SettingsServices().appCfg;
    *size = block ? SettingsFiles::kAppCfgBlockSize : 0;
    return block;
}

void TgsGameScreenServices::ApplyFontEffectSettings(Font& font, std::uint8_t decoration) {
    const std::uint8_t* block = m_engine.SettingsServices().appCfg;
    FontSettingsTarget target(&font);
    // A font that is not antialiased is left as it is, as is any font while there is no block.
    if (block && target.IsAntialiased()) ScriptEngine::ApplyFontEffectSettings(target, block, decoration);
}

bool TgsGameScreenServices::SettingsChanged() {
    const std::uint8_t* mark = m_engine.SettingsServices().settingsChanged;
    return mark && *mark != 0;
}

void TgsGameScreenServices::ClearSettingsChanged() {
    if (std::uint8_t* mark = m_engine.SettingsServices().settingsChanged) *mark = 0;
}

std::uint32_t TgsGameScreenServices::Now() {
    Application* const app = Application::Current();
    return (app ? app->FrameClock() : SystemClock()).Milliseconds();
}

bool TgsGameScreenServices::SaveAllowed() {
    Application* const app = Application::Current();
    return app && app->Feature(kFeatureSave) != 0;
}

bool TgsGameScreenServices::LoadAllowed() {
    Application* const app = Application::Current();
    return app && app->Feature(kFeatureLoad) != 0;
}
