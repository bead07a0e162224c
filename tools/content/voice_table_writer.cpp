/*
 * Builds a voice table in memory and serialises it in one pass: folder, total counts, then each
 * voice with its file name, optional second text and names. VoiceTableOf fills the plain case, and
 * VoiceInf::Bytes() computes each length or count whose replacement field is negative. A
 * replacement alters the number written, not the data that follows, except that secondLength also
 * decides whether the second text is written.
 */
#include "tools/content/voice_table_writer.h"

#include "tools/content/byte_words.h"

namespace testsupport {

namespace {

void AppendText(std::vector<std::uint8_t>& out, const std::string& text, bool terminate = true) {
    out.insert(out.end(), text.begin(), text.end());
    if (terminate) {
        out.push_back(0);
    }
}

}  // namespace

VoiceInf VoiceTableOf(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& voices) {
    VoiceInf table;
    table.folder = folder;
    for (const auto& entry : voices) {
        VoiceInfVoice voice;
        voice.fileName = entry.first;
        voice.names = {entry.second};
        table.voices.push_back(voice);
    }
    return table;
}

std::vector<std::uint8_t> VoiceInf::Bytes() const {
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(folderLengthField >= 0 ? folderLengthField : folder.size() + 1));
    AppendText(out, folder);
    // The total stands in the header before the voices, so it has to be summed ahead of the main
    // loop.
    std::uint32_t names = 0;
    for (const VoiceInfVoice& voice : voices) {
        names += static_cast<std::uint32_t>(voice.names.size());
    }
    AppendWord(out, static_cast<std::uint32_t>(nameCountField >= 0 ? nameCountField : names));
    AppendWord(out, static_cast<std::uint32_t>(voiceCountField >= 0 ? voiceCountField : voices.size()));
    for (const VoiceInfVoice& voice : voices) {
        out.push_back(static_cast<std::uint8_t>(voice.fileNameLengthField >= 0 ? voice.fileNameLengthField
                                                                               : voice.fileName.size() + 1));
        AppendText(out, voice.fileName);
        // An unset length comes from the text: "ab" gives 3 with its zero, an empty text gives 0
        // and no bytes.
        const std::int32_t e = voice.secondLength >= 0
                                   ? voice.secondLength
                                   : (voice.secondText.empty() ? 0 : static_cast<std::int32_t>(voice.secondText.size() + 1));
        out.push_back(static_cast<std::uint8_t>(e));
        // A length of 1 is an empty text: its zero is still written.
        if (e >= 1) {
            AppendText(out, voice.secondText);
        }
        AppendWord(out, static_cast<std::uint32_t>(voice.nameCountField >= 0 ? voice.nameCountField
                                                                             : voice.names.size()));
        for (const std::string& name : voice.names) {
            // Without terminators the length drops by one as well: "abc" is written as 4 and four
            // bytes, or as 3 and three bytes.
            out.push_back(static_cast<std::uint8_t>(name.size() + (voice.terminateNames ? 1 : 0)));
            AppendText(out, name, voice.terminateNames);
        }
    }
    return out;
}

}  // namespace testsupport
