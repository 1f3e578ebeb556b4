#pragma once
// In-memory platform for driver tests: scripted prompts that record what was
// asked, a clipboard that records what the program did to it, and a code page
// that knows ASCII and a few Japanese characters.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform.h"
#include "core/errors.h"
#include "test_util.h"

namespace brhtml::test {

enum class PromptKind { Question, Information };

struct PromptEvent {
    PromptKind Kind;
    Text Message;
    bool operator==(const PromptEvent&) const = default;
};

inline void PrintTo(const PromptEvent& e, std::ostream* os) {
    *os << (e.Kind == PromptKind::Question ? "question " : "information ") << Hex(e.Message);
}

// Answers questions from a script; a question beyond it fails the test.
class FakePrompts final : public Prompts {
public:
    explicit FakePrompts(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}

    bool AskYesNo(const Text& question) override {
        Shown.push_back({PromptKind::Question, question});
        if (answers_.empty()) {
            ADD_FAILURE() << "unscripted question: " << Hex(question);
            return false;
        }
        const bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    void Inform(const Text& message) override { Shown.push_back({PromptKind::Information, message}); }

    std::size_t Unanswered() const { return answers_.size(); }

    std::vector<PromptEvent> Shown;

private:
    std::deque<bool> answers_;
};

struct FakeFormat {
    std::uint16_t Id;
    Text Name;                  // empty for a predefined format
    std::optional<Text> Data;   // nothing: the data cannot be had
    bool operator==(const FakeFormat&) const = default;
};

// The clipboard as a list of formats. Every access outside an opening fails
// the test; openings are counted as the real object counts them.
class FakeClipboard final : public TClipboard {
public:
    explicit FakeClipboard(std::vector<FakeFormat> formats = {}) : Content(std::move(formats)) {}

    void Open() override {
        if (openCount_ == 0) {
            if (HeldByAnotherProgram) RaiseException(ClipboardOpenMessage);
            ++SystemOpenings;
            emptied_ = false;
        }
        ++openCount_;
    }

    void Close() override {
        if (openCount_ == 0) {
            ADD_FAILURE() << "closed more often than opened";
            return;
        }
        --openCount_;
    }

    bool HasFormat(unsigned format) override {
        RequireOpen("HasFormat");
        for (const auto& f : Content)
            if (f.Id == format) return true;
        return false;
    }

    int FormatCount() override {
        RequireOpen("FormatCount");
        return static_cast<int>(Content.size());
    }

    std::uint16_t Formats(int index) override {
        RequireOpen("Formats");
        return Content.at(static_cast<std::size_t>(index)).Id;
    }

    Text FormatName(unsigned format) override {
        for (const auto& f : Content)
            if (f.Id == format) return f.Name;
        return Text();
    }

    std::optional<Text> Data(unsigned format) override {
        RequireOpen("Data");
        for (const auto& f : Content)
            if (f.Id == format) return f.Data;
        return std::nullopt;
    }

    void SetText(const Text& text) override {
        RequireOpen("SetText");
        if (!emptied_) {
            Content.clear();
            emptied_ = true;
            ++Emptyings;
        }
        Content.push_back({ClipboardTextFormat, "", text});
        Writes.push_back(text);
    }

    bool IsOpen() const { return openCount_ > 0; }

    std::vector<FakeFormat> Content;
    std::vector<Text> Writes;
    int SystemOpenings = 0;
    int Emptyings = 0;
    bool HeldByAnotherProgram = false;

private:
    void RequireOpen(const char* what) {
        if (openCount_ == 0) ADD_FAILURE() << what << " on a closed clipboard";
    }

    int openCount_ = 0;
    bool emptied_ = false;
};

// ASCII as itself, a few Japanese characters as their code page 932 bytes,
// everything else as "?".
class FakeCodePage final : public CodePage {
public:
    Text FromUtf16(const std::u16string& codes) override {
        static const std::map<char16_t, Text> Known = {
            {u'日', "日"}, {u'本', "本"}, {u'語', "語"}, {u'ソ', "ソ"}, {u'表', "表"}};
        Text out;
        for (char16_t c : codes) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (auto it = Known.find(c); it != Known.end()) {
                out += it->second;
            } else {
                out += '?';
            }
        }
        return out;
    }
};

}  // namespace brhtml::test
