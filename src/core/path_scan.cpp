#include "core/path_scan.h"

namespace brhtml {

namespace {

// Index just past the last byte of the set that begins a character, or 0.
// The path is stepped from its start so that trail bytes are known.
template <class Pred>
std::size_t AfterLast(const Text& path, const LeadByteSet& leadBytes, Pred isWanted) {
    std::size_t after = 0;
    for (std::size_t i = 0; i < path.size();) {
        if (leadBytes.IsLead(path[i]) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (isWanted(path[i])) after = i + 1;
        ++i;
    }
    return after;
}

}  // namespace

Text NamePart(const Text& path, const LeadByteSet& leadBytes) {
    Length(path);
    return path.substr(AfterLast(path, leadBytes, [](char c) { return c == '\\' || c == ':'; }));
}

}  // namespace brhtml
