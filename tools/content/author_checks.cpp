/*
 * Compares what a source names with what the caller's AuthorChecks can answer, and throws
 * SourceError for a variable, scene, script or label the game lacks. A null `checks` or an unset
 * answer skips that check. Names are looked up in Shift-JIS but reported as written.
 */
#include "tools/content/author_checks.h"

#include "tools/content/source_error.h"

namespace testsupport {

void CheckVariable(int line, std::uint32_t number, const AuthorChecks* checks) {
    // With 10 variables, var:9 passes and var:10 throws.
    if (!checks || !checks->variables || number < *checks->variables) return;
    // The game would refuse to link the script or scene, and stop.
    const std::uint32_t count = *checks->variables;
    // A count of 0 has its own message because count - 1 would wrap to 4294967295.
    throw SourceError(line, "var:" + std::to_string(number) + " is not one of the game's variables: " +
                                (count == 0 ? std::string("USER_VAR.txt defines none")
                                            : "USER_VAR.txt defines var:0 to var:" + std::to_string(count - 1)));
}

void CheckScene(int line, const std::string& shiftJis, const std::string& written, const AuthorChecks* checks) {
    if (!checks || !checks->scene) return;
    switch (checks->scene(shiftJis)) {
    case ScenePresence::kThere: return;
    case ScenePresence::kNoSource:
        throw SourceError(line, "no scene " + written + ": the game has no scene source of that name");
    case ScenePresence::kNotListed:
        throw SourceError(line, "the scene " + written +
                                    " is not listed in TGS_INIT.txt, and the game loads only the scenes listed there");
    }
}

void CheckScript(int line, const std::string& shiftJis, const std::string& written, const AuthorChecks* checks) {
    // The callback is tested before the call, since calling an empty std::function throws
    // std::bad_function_call.
    if (!checks || !checks->script || checks->script(shiftJis)) return;
    throw SourceError(line, "no script " + written + ": the game has no script source of that name (NAME.sob.txt)");
}

void CheckSceneLabel(int line, const std::string& scene, const std::string& sceneWritten, const std::string& label,
                     const std::string& labelWritten, const AuthorChecks* checks) {
    if (!checks || !checks->sceneLabels) return;
    const std::optional<std::set<std::string>> labels = checks->sceneLabels(scene);
    // No set at all passes, while an empty set refuses every label.
    if (labels && !labels->count(label))
        throw SourceError(line, "the scene " + sceneWritten + " has no label " + labelWritten);
}

}  // namespace testsupport
