// A screen device for the application's tests: window mode without DirectDraw unless told
// otherwise, every call recorded by name, every result and state settable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/screen_port.h"
#include "framework/system/report_values.h"

namespace testsupport {

// Plays the screen port out of public fields: queries return what the test stored, while most
// commands append a text line to calls and return a preset result. A few commands also change
// state that later queries read: ChangeMode sets fullScreen and may set settledMethod, and
// SetFullscreenMode and SetWindowedMode set modeHeld. Arguments that matter to a test are written
// into the text, so a check must spell out the whole line. TakeDisplaySettings and SystemInfoValue
// stay out of calls and keep records of their own.
class FakeScreenDevice : public ScreenPort {
public:
    bool IsFullScreen() override { return fullScreen; }
    bool IsLetterbox() override { return letterbox; }
    // Shares the letterbox field with IsLetterbox, so a test cannot set the two answers apart.
    bool ScalesGameArea() override { return letterbox; }
    bool ScalesWindow() override { return scalesWindow; }
    bool HasDirect3DDevice() override { return direct3D; }
    bool HasMovieSurface() override { return movieSurface; }
    bool HasPrimarySurface() override { return primarySurface; }
    bool IsEmulated() override { return emulated; }
    bool HoldsExclusiveLevel() override { return exclusive; }
    bool FullScreenModeHeld() override { return modeHeld; }
    // Derived from fullScreen, so a successful ChangeMode changes this answer too.
    std::uint8_t ScreenMode() override { return fullScreen ? 1 : 2; }
    POINT DisplayOrigin() override { return displayOrigin; }
    SIZE DisplaySize() override { return displaySize; }
    SIZE DisplayModeSize() override { return displayModeSize; }
    SIZE LetterboxDisplaySize() override { return letterboxSize; }
    RECT GameArea() override { return gameArea; }
    SIZE ScaledClientSize() override { return scaledClient; }
    bool LetterboxBars(RECT out[2]) override {
        // Without bars the caller's array is left untouched, so its contents mean nothing after
        // false.
        if (!barsShown) return false;
        out[0] = bars[0];
        out[1] = bars[1];
        return true;
    }
    std::uint32_t FullScreenDepth() override { return 32; }

    // Keeps the latest settings only; displaySettingsTaken tells whether they were handed over
    // more than once.
    void TakeDisplaySettings(const ScreenDisplaySettings& settings) override {
        displaySettings = settings;
        ++displaySettingsTaken;
    }
    std::int32_t EnumerateDisplayModes(std::int32_t, std::int32_t) override {
        return Record("EnumerateDisplayModes", enumerateResult);
    }
    // The log tells the two kinds apart but drops the size passed in.
    std::int32_t CreateCanvas(std::int32_t, std::int32_t, bool secondKind) override {
        return Record(secondKind ? "CreateCanvas 2" : "CreateCanvas 1", canvasResult);
    }
    void SetGameSize(std::int32_t width, std::int32_t height) override {
        calls.push_back("SetGameSize " + std::to_string(width) + "x" + std::to_string(height));
    }
    std::int32_t ChangeMode(HWND, bool full, std::uint8_t, std::uint8_t) override {
        // Takes the next scripted result off the front. With changeResults {5, 0}, a first
        // full-screen call returns 5 and leaves fullScreen alone, a second returns 0 and sets it,
        // and a third finds the list empty and also succeeds.
        const std::int32_t result = changeResults.empty() ? 0 : changeResults.front();
        if (!changeResults.empty()) changeResults.erase(changeResults.begin());
        if (result == 0) fullScreen = full;
        // Any negative methodAfterChange means no change, so 0 can still be used to script a
        // device that gave the choice up.
        if (result == 0 && methodAfterChange >= 0) settledMethod = methodAfterChange;
        return Record(full ? "ChangeMode full" : "ChangeMode window", result);
    }
    std::int32_t SetFullscreenMode(std::int32_t width, std::int32_t height) override {
        // Follows this call alone: a failure also clears a hold left by an earlier success.
        // fullScreen is not touched here.
        modeHeld = setFullscreenResult == 0;
        return Record("SetFullscreenMode " + std::to_string(width) + "x" + std::to_string(height),
                      setFullscreenResult);
    }
    std::int32_t SetWindowedMode() override {
        modeHeld = false;
        return Record("SetWindowedMode", 0);
    }
    void SetEnlargedDrawing(std::uint8_t method, const bool flags[4]) override {
        // to_string promotes the byte to int, so it is written as a number, not a character.
        // Method 2 with only the first flag set logs "SetEnlargedDrawing 2 1 0 0 0".
        std::string call = "SetEnlargedDrawing " + std::to_string(method);
        for (int i = 0; i < 4; ++i) call += flags[i] ? " 1" : " 0";
        calls.push_back(call);
    }
    std::int32_t EnlargedDrawingMethod() override { return settledMethod; }
    void ClearAcceleratedChoices() override { calls.push_back("ClearAcceleratedChoices"); }
    void SetPresentationOption(std::uint8_t option) override {
        calls.push_back("SetPresentationOption " + std::to_string(option));
    }
    void PresentRect(const RECT&) override { calls.push_back("PresentRect"); }
    std::int32_t RestoreLostSurfaces() override { return Record("RestoreLostSurfaces", restoreResult); }
    void BeginGdiOverlay() override { calls.push_back("BeginGdiOverlay"); }
    void EndGdiOverlay() override { calls.push_back("EndGdiOverlay"); }
    // Only logged: the object and its fields stay usable, so a test can inspect them afterwards.
    void Release() override { calls.push_back("Release"); }
    void FillReportValues(ReportScreenValues& values) override { values = report; }
    // 1000 + the index, noting which were asked.
    std::uint32_t SystemInfoValue(std::uint32_t index) override {
        systemInfoAsked.push_back(index);
        return 1000 + index;
    }

    bool Called(const std::string& name) const {
        // Compares whole lines: after SetGameSize(640, 480), "SetGameSize 640x480" is found but
        // "SetGameSize" alone is not.
        for (const std::string& call : calls)
            if (call == name) return true;
        return false;
    }

    bool fullScreen = false;
    bool letterbox = false;
    bool scalesWindow = false;
    bool direct3D = false;
    bool movieSurface = false;
    bool primarySurface = false;
    bool emulated = false;
    // No method here changes this, not even a mode change; the test sets it itself.
    bool exclusive = false;
    bool modeHeld = false;
    // What EnlargedDrawingMethod answers: -1 a device without the choice, 0 one that gave it up.
    std::int32_t settledMethod = -1;
    // The method a successful ChangeMode leaves (-1: it keeps settledMethod).
    std::int32_t methodAfterChange = -1;
    bool barsShown = false;
    RECT bars[2] = {};
    POINT displayOrigin = {0, 0};
    SIZE displaySize = {640, 480};
    SIZE displayModeSize = {640, 480};
    SIZE letterboxSize = {800, 600};
    RECT gameArea = {0, 0, 640, 480};
    SIZE scaledClient = {640, 480};
    std::int32_t enumerateResult = 0;
    std::int32_t canvasResult = 0;
    // Results of the next ChangeMode calls, in order; 0 once used up.
    std::vector<std::int32_t> changeResults;
    std::int32_t setFullscreenResult = 0;
    std::int32_t restoreResult = 0;
    ReportScreenValues report;
    ScreenDisplaySettings displaySettings;
    int displaySettingsTaken = 0;
    // Kept in call order, so a test can check sequence as well as presence.
    std::vector<std::string> calls;
    std::vector<std::uint32_t> systemInfoAsked;

private:
    // Logs the call whatever the result, so failed calls appear in the list too.
    std::int32_t Record(const std::string& name, std::int32_t result) {
        calls.push_back(name);
        return result;
    }
};

}  // namespace testsupport
