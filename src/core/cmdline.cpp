#include "core/cmdline.h"

#include <string_view>

namespace brhtml {

namespace {

class ItemScanner {
public:
    ItemScanner(std::string_view line, const LeadByteSet& leadBytes) : line_(line), leadBytes_(leadBytes) {}

    // The next item; empty at the end of the line.
    Text Next() {
        SkipSeparators();
        Text item;
        while (!AtEnd() && !IsSeparatorOrNul(line_[pos_])) {
            if (line_[pos_] == '"') {
                ++pos_;
                while (!AtEnd() && line_[pos_] != '"') TakeCharacter(item);
                if (!AtEnd()) ++pos_;  // the closing quote
            } else {
                TakeCharacter(item);
            }
        }
        return item;
    }

private:
    static bool IsSeparatorOrNul(char c) { return static_cast<unsigned char>(c) <= 0x20; }

    bool AtEnd() const { return pos_ >= line_.size(); }

    void SkipSeparators() {
        for (;;) {
            while (!AtEnd() && IsSeparatorOrNul(line_[pos_])) ++pos_;
            if (line_.substr(pos_, 2) != "\"\"") return;
            pos_ += 2;
        }
    }

    // Appends the character at the current position, one byte or a lead
    // byte with the byte after it, and steps over it.
    void TakeCharacter(Text& item) {
        const std::size_t length = CharacterLength(line_, pos_, leadBytes_);
        item.append(line_.substr(pos_, length));
        pos_ += length;
    }

    std::string_view line_;
    const LeadByteSet& leadBytes_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Text> SplitCommandLine(const Text& line, const LeadByteSet& leadBytes) {
    // The line ends at its first NUL, as the system's command line does.
    const std::string_view view = std::string_view(line).substr(0, line.find('\0'));
    ItemScanner scanner(view, leadBytes);
    scanner.Next();  // the program's own name
    std::vector<Text> arguments;
    for (Text item = scanner.Next(); !item.empty(); item = scanner.Next()) arguments.push_back(std::move(item));
    return arguments;
}

}  // namespace brhtml
