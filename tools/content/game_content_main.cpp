// game_content.exe: makes game content from sources in the repository.
//   game_content sob0|sob2 <module source> <out.sob>   (and <out.sob>.LINES, source_lines.h)
//   game_content settings sys|inf|user|appcfg|setup|config <field lines> <out>
//   game_content qpk <out.qpk> <name in archive>=<file>...
//   game_content pictures <background.elg> <sprite.elg>   (the sample game's two pictures)
//   game_content scenario-pictures <folder>   (the scenario screen's files, named as archived)
//   game_content source-pictures <source folder> <game folder> <source folder as named>
//                (PNG to ELG, BMPs the game cannot show written again; tools/content/source_pictures.h)
//   game_content tob <scene source> <out.tob>   (tools/content/tgs_scene_source.h; and
//                                                <out.tob>.LINES)
//   game_content tgsinit <module lines> <TGS_INIT.DAT>
//   game_content uservar <variable lines> <USER_VAR.SOB>   (tools/content/sob_assembler.h)
//   game_content textlog <module lines with taken choices> <TEXT_LOG.DAT>
//   game_content voicetable <voice lines> <VOICEINF.DAT>
//   game_content reference <authoring.md>   (the reference of the scene ops and script commands,
//                                            written between the file's reference markers)
// A mistake in a source is told as "FILE:LINE: message", with the file as the command line names
// it, and the tool ends with 1.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tools/content/content_files.h"
#include "tools/content/content_tool.h"
#include "tools/content/demo_pictures.h"
#include "tools/content/qpk_writer.h"
#include "tools/content/reference_writer.h"
#include "tools/content/sob_assembler.h"
#include "tools/content/source_pictures.h"
#include "tools/content/source_error.h"
#include "tools/content/tgs_scene_source.h"

namespace {

std::string Text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
    if (bytes.empty()) throw std::runtime_error("cannot read " + path);
    return std::string(bytes.begin(), bytes.end());
}

// An archive entry's file: a name that opens no file (a misspelled picture) is refused, not
// packed as an empty entry.
std::vector<std::uint8_t> EntryFile(const std::string& path) {
    std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
    if (bytes.empty()) {
        std::FILE* const file = std::fopen(path.c_str(), "rb");
        if (!file) throw std::runtime_error("cannot read " + path);
        std::fclose(file);
    }
    return bytes;
}

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!testsupport::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

// OUT.LINES beside a compiled module OUT, naming SOURCE as it was given.
void SaveLines(const std::string& out, const std::string& source, const std::vector<testsupport::SourceLine>& lines) {
    const std::string file = testsupport::SourceLinesFile(source, lines);
    Save(out + ".LINES", std::vector<std::uint8_t>(file.begin(), file.end()));
}

int Usage() {
    std::fputs("usage: game_content sob0|sob2 <source> <out>\n"
               "       game_content settings sys|inf|user|appcfg|setup|config <lines> <out>\n"
               "       game_content qpk <out.qpk> <name>=<file>...\n"
               "       game_content pictures <background.elg> <sprite.elg>\n"
               "       game_content scenario-pictures <folder>\n"
               "       game_content source-pictures <source folder> <game folder> <source folder as named>\n"
               "       game_content tob <scene source> <out.tob>\n"
               "       game_content tgsinit <module lines> <TGS_INIT.DAT>\n"
               "       game_content uservar <variable lines> <USER_VAR.SOB>\n"
               "       game_content textlog <module lines> <TEXT_LOG.DAT>\n"
               "       game_content voicetable <voice lines> <VOICEINF.DAT>\n"
               "       game_content reference <authoring.md>\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // The source each command compiles: the file a mistake's line is in.
    const char* const source = command == "settings" ? (argc > 3 ? argv[3] : "") : (argc > 2 ? argv[2] : "");
    try {
        if ((command == "sob0" || command == "sob2") && argc == 4) {
            const testsupport::SobModule module = testsupport::AssembleSob(Text(argv[2]));
            Save(argv[3], command == "sob0" ? module.Sob0() : module.Sob2());
            SaveLines(argv[3], argv[2], module.lines);
        } else if (command == "settings" && argc == 5) {
            Save(argv[4], testsupport::BuildSettingsFromLines(argv[2], Text(argv[3])));
        } else if (command == "qpk" && argc >= 3) {
            testsupport::QpkWriter writer;
            for (int i = 3; i < argc; ++i) {
                const std::string entry = argv[i];
                const std::size_t equals = entry.find('=');
                if (equals == std::string::npos) return Usage();
                writer.Add(entry.substr(0, equals), EntryFile(entry.substr(equals + 1)),
                           testsupport::QpkEntryOptions{true});
            }
            if (!writer.Write(argv[2])) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        } else if (command == "pictures" && argc == 4) {
            Save(argv[2], testsupport::DemoBackgroundElg());
            Save(argv[3], testsupport::DemoSpriteElg());
        } else if (command == "scenario-pictures" && argc == 3) {
            for (const testsupport::DemoFile& file : testsupport::DemoScenarioFiles())
                Save(std::string(argv[2]) + "\\" + file.name, file.bytes);
        } else if (command == "source-pictures" && argc == 5) {
            const std::vector<std::string> refused = testsupport::MakeSourcePictures(argv[2], argv[3], argv[4]);
            for (const std::string& line : refused) std::fprintf(stderr, "%s\n", line.c_str());
            if (!refused.empty()) return 1;
        } else if (command == "tob" && argc == 4) {
            std::vector<testsupport::SourceLine> lines;
            Save(argv[3], testsupport::CompileTgsScene(Text(argv[2]), &lines));
            SaveLines(argv[3], argv[2], lines);
        } else if (command == "tgsinit" && argc == 4) {
            Save(argv[3], testsupport::CompileTgsInit(Text(argv[2])));
        } else if (command == "uservar" && argc == 4) {
            Save(argv[3], testsupport::CompileUserVar(Text(argv[2])));
        } else if (command == "textlog" && argc == 4) {
            Save(argv[3], testsupport::CompileTextLog(Text(argv[2])));
        } else if (command == "voicetable" && argc == 4) {
            Save(argv[3], testsupport::CompileVoiceTable(Text(argv[2])));
        } else if (command == "reference" && argc == 3) {
            const std::string document = testsupport::WithReference(Text(argv[2]), argv[2]);
            Save(argv[2], std::vector<std::uint8_t>(document.begin(), document.end()));
        } else {
            return Usage();
        }
    } catch (const testsupport::SourceError& error) {
        std::fprintf(stderr, "%s:%d: %s\n", source, error.line, error.message.c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "game_content: %s\n", error.what());
        return 1;
    }
    return 0;
}
