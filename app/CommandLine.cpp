/*
 * Sorts the arguments in one pass from left to right; the first one it cannot accept ends the pass
 * with Refuse, even after a help option.
 */
#include "app/CommandLine.h"

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine out;
    auto refuse = [&out](std::string why) {
        out.action = CommandLine::Action::Refuse;
        out.map.reset();
        out.error = std::move(why);
        return out;
    };
    bool optionsEnded = false;
    for (const std::string& a : args) {
        // Just the first "--" is a marker: in "-- --" the second is taken as the map's name.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "-h" || a == "--help")) {
            out.action = CommandLine::Action::Help;
        } else if (!optionsEnded && !a.empty() && a[0] == '-') {
            return refuse("unknown option \"" + a + "\"");
        } else if (a.empty()) {
            return refuse("the map's name is empty");
        } else if (out.map) {
            // This text is put together before refuse runs, so the first map's name can still be
            // quoted although refuse then clears it.
            return refuse("only one map can be opened, not \"" + *out.map + "\" and \"" + a + "\"");
        } else {
            out.map = a;
        }
    }
    if (out.action == CommandLine::Action::Help) out.map.reset();
    return out;
}

const char* ViewerUsage() {
    return "usage: vyl [MAP.vyl]\n"
           "Shows thermal maps. With MAP.vyl, opens it at start as File > Open... does.\n"
           "A map whose name starts with '-' follows \"--\".\n";
}
