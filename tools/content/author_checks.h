// The checks of an author's build beyond each source's own form: what a source names of the rest
// of the game (its scenes, scripts and their labels, and the script variables), answered by
// game_content from the sources beside the one it compiles. Without them the compilers write
// what tests of broken games ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace testsupport {

// Whether the game can load a scene of a name.
enum class ScenePresence {
    kThere,
    kNoSource,   // no NAME.tgs.txt
    kNotListed,  // TGS_INIT.txt lists other scenes only, and the game loads none it does not list
};

struct AuthorChecks {
    // Given a name in Shift-JIS, as written.
    std::function<ScenePresence(const std::string&)> scene;
    std::function<bool(const std::string&)> script;  // NAME.sob.txt
    // The labels of the scene of that name (Shift-JIS); none when its source has a mistake of
    // its own, which its own build names.
    std::function<std::optional<std::set<std::string>>(const std::string&)> sceneLabels;
    // How many variables USER_VAR.txt defines: var:0 to var:(variables - 1). Unknown when that
    // file has a mistake of its own.
    std::optional<std::uint32_t> variables;
};

// Each throws SourceError at `line` for what the game does not have; with no checks, or none of
// that kind, it passes. `written` is the name as the source writes it, for the message.
void CheckVariable(int line, std::uint32_t number, const AuthorChecks* checks);
void CheckScene(int line, const std::string& shiftJis, const std::string& written, const AuthorChecks* checks);
void CheckScript(int line, const std::string& shiftJis, const std::string& written, const AuthorChecks* checks);
// A label of the scene `scene`, which CheckScene has passed; both names in Shift-JIS, and as written.
void CheckSceneLabel(int line, const std::string& scene, const std::string& sceneWritten, const std::string& label,
                     const std::string& labelWritten, const AuthorChecks* checks);

}  // namespace testsupport
