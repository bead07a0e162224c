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
// it, and the tool ends with 1. Sources are UTF-8 (source_lines.h says how they are read).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "framework/files/path_utilities.h"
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

bool Opens(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(testsupport::NormaliseSeparators(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file's bytes as text, as they lie (the reference's document).
std::string Text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
    if (bytes.empty() && !Opens(path)) throw std::runtime_error("cannot read " + path);
    return std::string(bytes.begin(), bytes.end());
}

// A source file as the compilers read it. An empty file is a source with nothing in it.
std::string Source(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadFile(path);
    if (bytes.empty() && !Opens(path)) throw std::runtime_error("cannot read " + path);
    return testsupport::SourceText(bytes);
}

std::wstring Wide(const std::string& text, UINT codePage) {
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string ShiftJisOf(const std::wstring& wide) {
    const int length = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}

// A name as the game compares names: Shift-JIS, folded as the game folds a module's name.
std::string Folded(std::string shiftJis) {
    if (!shiftJis.empty()) UpperCaseName(&shiftJis[0]);
    return shiftJis;
}

// The folder a source lies in, with its separator ("" for the working folder).
std::string FolderOf(const std::string& path) {
    const std::string normal = testsupport::NormaliseSeparators(path);
    const std::size_t slash = normal.find_last_of('\\');
    return slash == std::string::npos ? std::string() : normal.substr(0, slash + 1);
}

// The sources of one kind in a folder, as make-game takes them: the files whose names end in
// `suffix` exactly, by their folded names (the part before the suffix), with the names as they lie.
std::multimap<std::string, std::string> SourcesIn(const std::string& folder, const std::wstring& suffix) {
    std::multimap<std::string, std::string> sources;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((Wide(folder, CP_ACP) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return sources;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        sources.emplace(Folded(ShiftJisOf(name.substr(0, name.size() - suffix.size()))), ShiftJisOf(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return sources;
}

// The game's scenes: the NAME.tgs.txt beside the source that names them.
std::function<bool(const std::string&)> ScenesBeside(const std::string& source) {
    const std::multimap<std::string, std::string> scenes = SourcesIn(FolderOf(source), L".tgs.txt");
    return [scenes](const std::string& name) { return scenes.count(Folded(name)) > 0; };
}

// What the source names of the rest of the game, answered from the sources beside it. A
// TGS_INIT.txt or USER_VAR.txt with a mistake of its own, or a scene with one, is named by its
// own build; until then what it would say is not checked.
testsupport::AuthorChecks ChecksBeside(const std::string& source) {
    const std::string folder = FolderOf(source);
    const std::multimap<std::string, std::string> scenes = SourcesIn(folder, L".tgs.txt");
    const std::multimap<std::string, std::string> scripts = SourcesIn(folder, L".sob.txt");
    testsupport::AuthorChecks checks;
    // The game loads only the scenes its TGS_INIT.DAT lists, when it has one.
    std::optional<std::set<std::string>> listed;
    if (Opens(folder + "TGS_INIT.txt")) {
        try {
            listed.emplace();
            for (const testsupport::TgsInitEntry& entry : testsupport::TgsInitEntries(Source(folder + "TGS_INIT.txt")))
                listed->insert(entry.name);
        } catch (const std::exception&) {
            listed.reset();
        }
    }
    checks.scene = [scenes, listed](const std::string& name) {
        const std::string folded = Folded(name);
        if (!scenes.count(folded)) return testsupport::ScenePresence::kNoSource;
        if (listed && !listed->count(folded)) return testsupport::ScenePresence::kNotListed;
        return testsupport::ScenePresence::kThere;
    };
    checks.script = [scripts](const std::string& name) { return scripts.count(Folded(name)) > 0; };
    checks.sceneLabels = [scenes, folder](const std::string& name) -> std::optional<std::set<std::string>> {
        const auto scene = scenes.find(Folded(name));
        if (scene == scenes.end()) return std::nullopt;
        try {
            return testsupport::TgsSceneLabels(Source(folder + scene->second));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // A game without USER_VAR.txt has no variables.
    checks.variables = 0;
    if (Opens(folder + "USER_VAR.txt")) {
        try {
            checks.variables = static_cast<std::uint32_t>(
                testsupport::ReadUserVar(Source(folder + "USER_VAR.txt")).definitions.size());
        } catch (const std::exception&) {
            checks.variables.reset();
        }
    }
    return checks;
}

// Two sources of one kind whose names differ only in case would make one archive entry and one
// module for the game: refused, naming both.
void RefuseNamesAlike(const std::string& source, const std::wstring& suffix) {
    const std::multimap<std::string, std::string> sources = SourcesIn(FolderOf(source), suffix);
    for (auto at = sources.begin(); at != sources.end(); ++at) {
        const auto next = std::next(at);
        if (next != sources.end() && next->first == at->first)
            throw testsupport::SourceError(1, at->second + " and " + next->second +
                                                  " name one module: the game does not tell names apart by case");
    }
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

// OUT.LINES beside a compiled module OUT, naming SOURCE by its file name: a game's sources lie
// in its source folder, and the map, which ships inside the game, names one as it lies there,
// not where the builder's machine keeps it.
void SaveLines(const std::string& out, const std::string& source, const std::vector<testsupport::SourceLine>& lines) {
    const std::size_t folder = source.find_last_of("\\/");
    const std::string name = folder == std::string::npos ? source : source.substr(folder + 1);
    const std::string file = testsupport::SourceLinesFile(name, lines);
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
            RefuseNamesAlike(argv[2], L".sob.txt");
            const testsupport::AuthorChecks checks = ChecksBeside(argv[2]);
            const testsupport::SobModule module = testsupport::AssembleSob(Source(argv[2]), &checks);
            Save(argv[3], command == "sob0" ? module.Sob0() : module.Sob2());
            SaveLines(argv[3], argv[2], module.lines);
        } else if (command == "settings" && argc == 5) {
            Save(argv[4], testsupport::BuildSettingsFromLines(argv[2], Source(argv[3])));
        } else if (command == "qpk" && argc >= 3) {
            testsupport::QpkWriter writer;
            std::map<std::string, std::string> entries;  // folded name: the argument that gave it
            for (int i = 3; i < argc; ++i) {
                const std::string entry = argv[i];
                const std::size_t equals = entry.find('=');
                if (equals == std::string::npos) return Usage();
                const auto first = entries.emplace(Folded(entry.substr(0, equals)), entry);
                if (!first.second)
                    throw std::runtime_error("two archive entries of one name (names are not told apart by case): " +
                                             first.first->second + " and " + entry);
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
            RefuseNamesAlike(argv[2], L".tgs.txt");
            const testsupport::AuthorChecks checks = ChecksBeside(argv[2]);
            Save(argv[3], testsupport::CompileTgsScene(Source(argv[2]), &lines, &checks));
            SaveLines(argv[3], argv[2], lines);
        } else if (command == "tgsinit" && argc == 4) {
            Save(argv[3], testsupport::CompileTgsInit(Source(argv[2]), ScenesBeside(argv[2])));
        } else if (command == "uservar" && argc == 4) {
            Save(argv[3], testsupport::CompileUserVar(Source(argv[2])));
        } else if (command == "textlog" && argc == 4) {
            Save(argv[3], testsupport::CompileTextLog(Source(argv[2])));
        } else if (command == "voicetable" && argc == 4) {
            Save(argv[3], testsupport::CompileVoiceTable(Source(argv[2])));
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
