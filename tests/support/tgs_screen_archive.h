// The scenario screen's content in a QPK archive, for tests that bind the TGS frame to real
// pictures: SYS/MS_FRM0-7.ELG (window frames, 32 x 32, a colour each), SYS/MS_CUR0.ELG and
// MS_CUR1.ELG (wait cursors, six 16 x 16 cells), SYS/MS_SEL.ELG (the choice face, three cells of
// 400 x 32), SYS/MS_BAR.ELG (the button bar, 1024 x 33), SYS/SYS_FRAM.GMP (ten picture buttons
// of two 24 x 24 faces, SYS/SYS_FRAM_0.ELG to _9.ELG, along the bar), DATA/BG.TXT and two
// backgrounds, BG/BG01A.ELG and BG/BG02B.ELG (1024 x 576, one colour each).
//
//     auto archive = testsupport::TgsScreenArchive().Without("SYS/MS_FRM3.ELG").Build();
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/qgm_writer.h"
#include "tools/content/elg_writer.h"
#include "tools/content/qpk_writer.h"

namespace testsupport {

class TgsScreenArchive {
public:
    static constexpr std::uint32_t kFrameColours[8] = {0xFF203060, 0xFF602030, 0xFF306020, 0xFF606020,
                                                       0xFF206060, 0xFF602060, 0xFF404040, 0xFF101010};
    static constexpr std::uint32_t kBarColour = 0xFF283848;
    static constexpr std::uint32_t kBackgroundColours[2] = {0xFF4080C0, 0xFFC08040};

    // Leaves a file out (its name as listed above).
    TgsScreenArchive& Without(const std::string& name) {
        m_left.insert(name);
        return *this;
    }
    // Replaces DATA/BG.TXT.
    TgsScreenArchive& BackgroundList(const std::string& text) {
        m_backgroundList = text;
        return *this;
    }

    // Every file as it is stored: its name with backslash separators and its bytes.
    template <typename Each>
    void ForEachFile(Each each) const {
        auto add = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            std::string stored = name;
            for (char& c : stored)
                if (c == '/') c = '\\';
            if (!m_left.count(name)) each(stored, bytes);
        };
        for (int i = 0; i < 8; ++i) add("SYS/MS_FRM" + std::to_string(i) + ".ELG", Solid(32, 32, kFrameColours[i]));
        for (int i = 0; i < 2; ++i) add("SYS/MS_CUR" + std::to_string(i) + ".ELG", Cells(6, 16, 16));
        add("SYS/MS_SEL.ELG", Cells(3, 400, 32));
        add("SYS/MS_BAR.ELG", Solid(1024, 33, kBarColour));
        QgmFile buttons;
        for (int i = 0; i < 10; ++i) {
            QgmPartEntry entry;
            entry.name = "_" + std::to_string(i) + ".ELG";
            entry.kind = 3;
            entry.x = static_cast<std::int16_t>(600 + 40 * i);
            entry.y = 548;
            entry.b5 = 255;
            buttons.Part(entry);
            add("SYS/SYS_FRAM_" + std::to_string(i) + ".ELG", Cells(2, 24, 24));
        }
        add("SYS/SYS_FRAM.GMP", buttons.Bytes());
        add("DATA/BG.TXT", std::vector<std::uint8_t>(m_backgroundList.begin(), m_backgroundList.end()));
        add("BG/BG01A.ELG", Solid(1024, 576, kBackgroundColours[0]));
        add("BG/BG02B.ELG", Solid(1024, 576, kBackgroundColours[1]));
    }
    QpkWriter Writer() const {
        QpkWriter qpk;
        ForEachFile([&](const std::string& name, const std::vector<std::uint8_t>& bytes) { qpk.Add(name, bytes); });
        return qpk;
    }
    std::vector<std::uint8_t> Build(const std::string& fileName) const { return Writer().Build(fileName); }

    static std::vector<std::uint8_t> Solid(std::uint16_t w, std::uint16_t h, std::uint32_t colour) {
        return EncodeElgPicture(32, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, colour));
    }
    // count cells side by side, each a shade of grey of its own.
    static std::vector<std::uint8_t> Cells(int count, std::uint16_t w, std::uint16_t h) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * count * h);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t grey = 0x30 + 0x20 * static_cast<std::uint32_t>((i % (w * count)) / w);
            pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
        return EncodeElgPicture(32, static_cast<std::uint16_t>(w * count), h, pixels);
    }

private:
    std::set<std::string> m_left;
    std::string m_backgroundList = "// tint classes\r\n[A] 1\r\n1\r\n[B] 2\r\n*\r\n";
};

}  // namespace testsupport
