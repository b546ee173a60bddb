#pragma once
// The viewer's command line: nothing, or one map file to open at start. Everything else,
// Qt's own options (-reverse, -style, -geometry, ...) among it, is refused, so that nothing
// from outside changes the window.

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Refuse };
    Action action = Action::Run;
    std::optional<std::string> map; // Run: the map to open, if one was given
    std::string error;              // Refuse: what was wrong, in a sentence
};

// args are the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text, ending in a line break.
const char* ViewerUsage();
