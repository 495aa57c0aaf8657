/*
 * Builds patterns that match log text literally: fatal_line puts the line together, with a module
 * tag if a name is given, and regex_escape then backslashes the whole of it.
 */
#include "death.h"

std::string regex_escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string fatal_line(const char *module, const std::string &text) {
    if (module == NULL || *module == '\0') {
        return regex_escape("vrnh:FATAL ERROR: " + text);
    }
    return regex_escape(std::string("vrnh:FATAL ERROR [module=") + module + "] " + text);
}
