// The history screen's page: the entries of the text history laid out from a scroll position
// into the history window, the voice rows placed over the voiced passages, and the fades of the
// screen's pictures.
//
// Heights and positions are summed in 64 bits: the stored heights come from save files, and a
// huge one must not wrap the page or the scroll bar. A scene snapshot takes no room and no gap;
// it belongs to the text line before it.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "graphics/sprites/sprite.h"
#include "scenario/screens/tgs_history_screen.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

constexpr std::int32_t kPage = TgsHistoryScreen::kPageHeight;
constexpr std::int32_t kGap = TgsHistoryScreen::kEntryGap;
// Drawing stops once the running y passes this.
constexpr std::int64_t kLastPageRow = kPage - 1;
// Text far outside the page is drawn at this distance instead: the window's own sums stay small.
constexpr std::int64_t kFarAway = 0x40000000;
// The separator lies this far below the end of the entry before it.
constexpr std::int32_t kSeparatorOffset = 3;
// Voice rows reach this far above and below their passage; the icon sits 6 below the row's top.
constexpr std::int32_t kRowMargin = 3;
constexpr std::int32_t kIconOffset = 6;
constexpr std::int32_t kIconX = TgsHistoryScreen::kPageX + 3;
// An icon is hidden once more of it than this lies above the page.
constexpr std::int32_t kIconCutLimit = 22;
constexpr std::uint8_t kWhite[3] = {255, 255, 255};
constexpr std::uint8_t kGrey[3] = {160, 160, 160};
constexpr std::uint8_t kYellow[3] = {238, 224, 0};

std::int32_t ClampToInt(std::int64_t value) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::max(kLow, std::min(kHigh, value)));
}

std::int32_t NearPage(std::int64_t y) { return static_cast<std::int32_t>(std::max(-kFarAway, std::min(kFarAway, y))); }

// A text line or choice list with its place in the history.
struct Placed {
    const HistoryEntry* entry;
    std::int32_t index;
    std::int64_t start;
    std::int64_t end;
};

std::int64_t EntryHeight(const HistoryEntry& entry, std::int32_t lineHeight) {
    if (entry.kind == TextHistoryStore::kTextLine) {
        return (entry.hasName ? lineHeight : 0) + static_cast<std::int64_t>(entry.height);
    }
    if (entry.kind == TextHistoryStore::kChoiceList) {
        return static_cast<std::int64_t>(lineHeight) * static_cast<std::int64_t>(entry.choices.size());
    }
    return 0;
}

std::vector<Placed> PlaceEntries(const TextHistoryStore& history, std::int32_t lineHeight) {
    std::vector<Placed> placed;
    std::int64_t at = 0;
    for (std::int32_t i = 0; i < history.Count(); ++i) {
        const HistoryEntry* entry = history.Entry(i);
        if (!entry || entry->kind == TextHistoryStore::kSceneSnapshot) continue;
        const std::int64_t end = at + EntryHeight(*entry, lineHeight);
        placed.push_back({entry, i, at, end});
        at = end + kGap;
    }
    return placed;
}

// Two text lines of one numbered page run on without a separator.
bool SamePage(const HistoryEntry& a, const HistoryEntry& b) {
    return a.kind == TextHistoryStore::kTextLine && b.kind == TextHistoryStore::kTextLine && a.page != 0 &&
           a.page == b.page;
}

// The scene snapshot kept for the text line at index: the scene entry after it, before the
// next text line.
const HistoryEntry* SnapshotAfter(const TextHistoryStore& history, std::int32_t index) {
    for (std::int32_t i = index + 1; i < history.Count(); ++i) {
        const HistoryEntry* entry = history.Entry(i);
        if (!entry || entry->kind == TextHistoryStore::kTextLine) return nullptr;
        if (entry->kind == TextHistoryStore::kSceneSnapshot) return entry;
    }
    return nullptr;
}

// A text the window draws: its bytes and two closing zeros.
std::string WindowText(const std::string& text) {
    std::string bytes = text;
    bytes.push_back('\0');
    bytes.push_back('\0');
    return bytes;
}

void SetFontColour(Font* font, const std::uint8_t (&colour)[3]) {
    if (!font) return;
    for (int i = 0; i < 3; ++i) font->colour[i] = colour[i];
}

void HideButton(TgsHistoryScreen::VoiceButton& button) {
    button.icon.SetVisible(0);
    if (button.row) {
        button.row->SetVisible(false);
        button.row->SetEnabled(false);
    }
    button.voice.clear();
    button.snapshot = nullptr;
}

// The row over page rows y0 .. y1 and its icon, cut at the page's edges.
void PlaceButton(TgsHistoryScreen::VoiceButton& button, std::int64_t y0, std::int64_t y1) {
    const std::int64_t iconTop = y0 + kIconOffset;
    const std::int64_t above = iconTop < 0 ? -iconTop : 0;
    const std::int64_t belowRoom = kPage - iconTop;
    if (above > kIconCutLimit || belowRoom <= 0) {
        button.icon.SetVisible(0);
    } else {
        RECT source = button.icon.SourceRect();
        source.top = static_cast<LONG>(above);
        source.bottom = static_cast<LONG>(std::min<std::int64_t>(HistoryRowButton::kIconHeight, belowRoom));
        button.icon.SetSourceRect(&source);
        button.icon.SetPosition(kIconX, static_cast<std::int32_t>(TgsHistoryScreen::kPageY + iconTop + above));
        button.icon.SetVisible(1);
    }
    const std::int64_t top = std::max<std::int64_t>(y0, 0);
    const std::int64_t height = std::min<std::int64_t>(y1, kPage) - top;
    if (!button.row) return;
    if (height <= 0) {
        button.row->SetVisible(false);
        button.row->SetEnabled(false);
        return;
    }
    button.row->SetPosition(TgsHistoryScreen::kPageX, static_cast<std::int32_t>(TgsHistoryScreen::kPageY + top));
    button.row->SetSize(TgsHistoryScreen::kPageWidth, static_cast<std::int32_t>(height));
    button.row->SetVisible(true);
    button.row->SetEnabled(true);
}

}  // namespace

std::int32_t TgsFrame::DrawHistoryPage(std::int32_t scroll) {
    TgsHistoryScreen* const screen = m_historyScreen;
    if (!screen || !m_historyWindow) return 0;
    TgsMessageWindow& window = *m_historyWindow;
    window.Home(true);
    const std::int32_t lineHeight = screen->lineHeight;
    const std::vector<Placed> placed = PlaceEntries(m_history, lineHeight);

    std::size_t first = 0;
    while (first < placed.size() && placed[first].end <= scroll) ++first;
    for (std::size_t i = first; i < placed.size(); ++i) {
        const Placed& item = placed[i];
        std::int64_t y = item.start - scroll;
        if (y > kLastPageRow) break;
        const HistoryEntry& entry = *item.entry;
        if (entry.kind == TextHistoryStore::kTextLine) {
            if (entry.hasName) {
                const std::string name = WindowText("【" + entry.name + "】");
                window.DrawTextAt(name.data(), static_cast<std::int32_t>(name.size()), 0, NearPage(y), true, false);
                y += lineHeight;
            }
            window.DrawTextAt(entry.message.data(), static_cast<std::int32_t>(entry.message.size()), 0, NearPage(y),
                              true, false);
        } else {
            Font* const font = window.GetFont();
            for (std::size_t c = 0; c < entry.choices.size(); ++c) {
                const HistoryChoice& choice = entry.choices[c];
                if (static_cast<std::int32_t>(c) == entry.taken) {
                    SetFontColour(font, kYellow);
                } else {
                    SetFontColour(font, choice.flag ? kWhite : kGrey);
                }
                const std::string text = WindowText(choice.text);
                if (y + lineHeight > 0 && y <= kLastPageRow) {
                    window.DrawTextAt(text.data(), static_cast<std::int32_t>(text.size()), 0,
                                      static_cast<std::int32_t>(y), true, false);
                }
                y += lineHeight;
            }
            SetFontColour(font, kWhite);
        }
        if (i + 1 < placed.size() && !SamePage(entry, *placed[i + 1].entry) && screen->lineImage.Bits()) {
            const std::int64_t line = item.end - scroll + kSeparatorOffset;
            if (line >= -screen->lineImage.Height() && line < kPage) {
                window.WindowImage().Blit(&screen->lineImage, 0, static_cast<std::int32_t>(line), nullptr, false);
                const RECT area{0, static_cast<LONG>(line), window.WindowImage().Width(),
                                static_cast<LONG>(line + screen->lineImage.Height())};
                window.WindowSprite().InvalidateArea(area);
            }
        }
    }

    // One voice row per run of lines of one page with a voice, from the top of the page.
    std::int32_t used = 0;
    for (std::size_t i = 0; i < placed.size() && used < TgsHistoryScreen::kRows;) {
        std::size_t last = i;
        while (last + 1 < placed.size() && SamePage(*placed[last].entry, *placed[last + 1].entry)) ++last;
        const Placed* voiced = nullptr;
        for (std::size_t k = i; k <= last && !voiced; ++k) {
            const HistoryEntry& entry = *placed[k].entry;
            const bool hasVoice = entry.hasVoice && !entry.voice.empty();
            if (entry.kind == TextHistoryStore::kTextLine && hasVoice) voiced = &placed[k];
        }
        const std::int64_t y0 = placed[i].start - scroll - kRowMargin;
        const std::int64_t y1 = placed[last].end - scroll + kRowMargin;
        const bool onPage = placed[last].end > scroll && placed[i].start - scroll <= kLastPageRow;
        if (voiced && onPage) {
            TgsHistoryScreen::VoiceButton& button = screen->buttons[used++];
            PlaceButton(button, y0, y1);
            button.voice = voiced->entry->voice;
            button.snapshot = SnapshotAfter(m_history, voiced->index);
        }
        i = last + 1;
    }
    for (std::int32_t b = used; b < TgsHistoryScreen::kRows; ++b) HideButton(screen->buttons[b]);
    screen->buttonsInUse = used;
    window.SetVisible(true);
    return 0;
}

std::int32_t TgsFrame::FadeHistoryParts(bool fadeIn, TimeSpan length, Drawable* const* parts, std::int32_t count,
                                        UiPart* extra) {
    auto apply = [&](std::uint8_t alpha) {
        for (std::int32_t i = 0; i < count; ++i)
            if (parts[i]) parts[i]->SetAlpha(alpha);
        if (m_historyScreen) {
            for (std::int32_t b = 0; b < m_historyScreen->buttonsInUse; ++b) {
                TgsHistoryScreen::VoiceButton& button = m_historyScreen->buttons[b];
                button.icon.SetAlpha(alpha);
                if (button.row) button.row->SetAlpha(alpha);
            }
        }
        if (extra) extra->SetAlpha(alpha);
    };
    const std::uint8_t last = fadeIn ? 255 : 0;
    if (length.IsZero() || !m_waits) {
        apply(last);
        return m_waits && !Turn() ? 1 : 0;
    }
    m_stopwatch[0] = m_waits->Now();
    for (;;) {
        const Elapsed t = m_waits->Now().Since(m_stopwatch[0]);
        const std::uint8_t alpha = static_cast<std::uint8_t>(t.Fraction(length, 255));
        apply(fadeIn ? alpha : static_cast<std::uint8_t>(255 - alpha));
        if (!Turn()) return 1;
        if (t.Reached(length)) return 0;
    }
}

// Heights for the screen: T, the sum of the entries' heights and the gaps between them.
std::int32_t HistoryTotalHeight(const TextHistoryStore& history, std::int32_t lineHeight) {
    const std::vector<Placed> placed = PlaceEntries(history, lineHeight);
    return placed.empty() ? 0 : ClampToInt(std::max<std::int64_t>(placed.back().end, 0));
}
