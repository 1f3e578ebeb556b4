#pragma once
// In-memory platform for driver tests: scripted prompts that record what was
// asked, a clipboard that records what the program did to it, and a code page
// that knows ASCII and a few Japanese characters.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/clipboard_write.h"
#include "app/messages.h"
#include "app/platform.h"
#include "core/br_conv.h"
#include "core/decoded_compare.h"
#include "core/errors.h"
#include "core/unicode.h"
#include "test_util.h"

namespace brhtml::test {

enum class PromptKind { Question, Information };

struct PromptEvent {
    PromptKind Kind;
    Text Message;
    bool operator==(const PromptEvent&) const = default;
};

// What a scenario expects to be shown: a question, an information box, the
// question about a URL with its href form.
inline PromptEvent Q(const Text& text) { return {PromptKind::Question, text}; }
inline PromptEvent Info(const Text& text) { return {PromptKind::Information, text}; }
inline PromptEvent Url(const Text& href) { return Q(UrlQuestion + href); }

inline void PrintTo(const PromptEvent& e, std::ostream* os) {
    *os << (e.Kind == PromptKind::Question ? "question " : "information ") << Hex(e.Message);
}

// Answers questions from a script; a question beyond it fails the test.
class FakePrompts final : public Prompts {
public:
    explicit FakePrompts(std::deque<bool> answers = {}) : script_(std::move(answers)) {}

    bool AskYesNo(const UserText& question) override {
        if (OnPrompt) OnPrompt();
        Shown.push_back({PromptKind::Question, question.Bytes()});
        ShownTexts.push_back(question);
        return script_(question.Bytes());
    }

    void Inform(const UserText& message) override {
        if (OnPrompt) OnPrompt();
        Shown.push_back({PromptKind::Information, message.Bytes()});
        ShownTexts.push_back(message);
    }

    // Called at every prompt, before it is recorded.
    std::function<void()> OnPrompt;

    std::size_t Unanswered() const { return script_.Unused(); }

    std::vector<PromptEvent> Shown;
    // The same texts with the forms of their pieces.
    std::vector<UserText> ShownTexts;

private:
    ScriptedAsk script_;
};

struct FakeFormat {
    unsigned Id;
    Text Name;                 // empty for a predefined format
    std::optional<Text> Data;  // nothing: the data cannot be had
    bool operator==(const FakeFormat&) const = default;
};

// UTF-16 as the bytes of clipboard data (little-endian), and back up to the
// first NUL.
inline Text Utf16Bytes(std::u16string_view units) {
    return Text(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

inline std::u16string Utf16Units(const Text& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit =
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0) break;
        units += unit;
    }
    return units;
}

// Memory that counts what was taken from it and knows its blocks.
class CountingMemory final : public std::pmr::memory_resource {
public:
    bool Holds(const void* p) const { return live_.count(p) != 0; }
    int Allocations = 0;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* p = std::pmr::new_delete_resource()->allocate(bytes, alignment);
        live_.insert(p);
        ++Allocations;
        return p;
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        EXPECT_EQ(live_.erase(p), 1u) << "freed memory that is not this resource's";
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::set<const void*> live_;
};

// The locale the fake writes beside a text (Japanese, 0x0411).
inline const Text FakeLocaleData = Text("\x11\x04\0\0", 4);

// The clipboard as a list of formats. Every access while the system
// clipboard is closed fails the test; openings are counted, each access
// opens the clipboard once more for itself, as the real clipboard's does,
// and writes replace the content, by the same code as the real clipboard's.
class FakeClipboard final : public CountedClipboard {
public:
    explicit FakeClipboard(std::vector<FakeFormat> formats = {}) : Content(std::move(formats)) {}

    bool HasFormat(unsigned format) override {
        RequireOpen("HasFormat");
        for (const auto& f : Content)
            if (f.Id == format) return true;
        return false;
    }

    std::vector<unsigned> Formats() override {
        RequireOpen("Formats");
        const ClipboardOpening nested(*this);
        ++Enumerations;
        std::vector<unsigned> formats;
        for (const auto& f : Content) formats.push_back(f.Id);
        return formats;
    }

    Text FormatName(unsigned format) override {
        for (const auto& f : Content)
            if (f.Id == format) return f.Name;
        return Text();
    }

    std::optional<std::string_view> Block(unsigned format) override {
        RequireOpen("Block");
        const ClipboardOpening nested(*this);
        Read.insert(format);
        AskedFor.push_back(format);
        for (const auto& f : Content)
            if (f.Id == format && f.Data) return std::string_view(*f.Data);
        return std::nullopt;
    }

    std::optional<std::u16string_view> UnicodeText() override {
        RequireOpen("UnicodeText");
        const ClipboardOpening nested(*this);
        const std::optional<std::string_view> data = Block(ClipboardUnicodeTextFormat);
        if (!data) return std::nullopt;
        if (UnicodeHeldElsewhere) return *UnicodeHeldElsewhere;
        // Kept for as long as the fake lives, as the system keeps the data
        // while the clipboard is open.
        return std::u16string_view(unitsRead_.emplace_back(Utf16Units(Text(*data))));
    }

    std::pmr::memory_resource& TextMemory() override { return Memory; }

    void SetText(std::pmr::string text) override {
        RequireOpen("SetText");
        const ClipboardOpening nested(*this);
        WrittenInPlace.push_back(Memory.Holds(text.data()));
        Set(ClipboardTextFormat, Text(text), Text(text));
    }

    void SetUnicodeText(std::pmr::u16string units) override {
        RequireOpen("SetUnicodeText");
        const ClipboardOpening nested(*this);
        WrittenInPlace.push_back(Memory.Holds(units.data()));
        Set(ClipboardUnicodeTextFormat, Utf16Bytes(units), Utf16ToWtf8(units));
    }

    // Whether the system clipboard is open: a closing that closed it too
    // early, or no closing that closed it, shows here. The count's own
    // answer must agree.
    bool IsOpen() const {
        EXPECT_EQ(CountedClipboard::IsOpen(), systemOpen_) << "the count disagrees with the system clipboard";
        return systemOpen_;
    }

    std::vector<FakeFormat> Content;
    std::vector<Text> Writes;
    std::vector<unsigned> WriteFormats;
    // The texts' memory, and for each write whether its text was made there.
    CountingMemory Memory;
    std::vector<bool> WrittenInPlace;
    int SystemOpenings = 0;
    int SystemClosings = 0;
    int Emptyings = 0;
    int Enumerations = 0;
    // The formats whose data the program asked for while it held the
    // clipboard.
    std::set<unsigned> Read;
    // Every format whose data was asked for, in order, for the whole run
    // (Read forgets what an emptying took away).
    std::vector<unsigned> AskedFor;
    bool HeldByAnotherProgram = false;

    // A Unicode text handed out as it is in place of the Unicode format's
    // data, which must be there too: one too long to copy (mapped).
    std::optional<std::u16string_view> UnicodeHeldElsewhere;

private:
    std::deque<std::u16string> unitsRead_;
    bool systemOpen_ = false;

    void OpenSystemClipboard() override {
        if (HeldByAnotherProgram) RaiseError(ClipboardOpenMessage);
        if (systemOpen_) ADD_FAILURE() << "opened the system clipboard while it was open";
        ++SystemOpenings;
        systemOpen_ = true;
        Read.clear();
    }
    void CloseSystemClipboard() override {
        if (!systemOpen_) ADD_FAILURE() << "closed the system clipboard while it was closed";
        ++SystemClosings;
        systemOpen_ = false;
    }
    void ClosedTooOften() override { ADD_FAILURE() << "closed more often than opened"; }

    void RequireOpen(const char* what) {
        if (!IsOpen()) ADD_FAILURE() << what << " on a closed clipboard";
    }

    // The content's calls; memory is a text of the fake's own.
    class ContentCalls final : public ClipboardCalls {
    public:
        explicit ContentCalls(FakeClipboard& clipboard) : clipboard_(clipboard) {}
        std::vector<unsigned> Formats() override {
            std::vector<unsigned> formats;
            for (const auto& f : clipboard_.Content) formats.push_back(f.Id);
            return formats;
        }
        Text FormatName(unsigned format) override { return clipboard_.FormatName(format); }
        bool WasRead(unsigned format) override { return clipboard_.Read.count(format) != 0; }
        Memory CopyOfRead(unsigned format) override {
            if (!WasRead(format)) ADD_FAILURE() << "copied format " << format << ", which the program did not read";
            for (const auto& f : clipboard_.Content)
                if (f.Id == format && f.Data) return new Text(*f.Data);
            return nullptr;
        }
        bool Empty() override {
            clipboard_.Content.clear();
            clipboard_.Read.clear();
            ++clipboard_.Emptyings;
            return true;
        }
        bool Set(unsigned format, Memory memory) override {
            std::unique_ptr<Text> data(static_cast<Text*>(memory));
            clipboard_.Content.push_back({format, "", *data});
            return true;
        }
        void Free(Memory memory) override { delete static_cast<Text*>(memory); }

    private:
        FakeClipboard& clipboard_;
    };

    // Writes records the text as the program handed it over.
    void Set(unsigned format, const Text& data, const Text& text) {
        RequireOpen("Set");
        ContentCalls calls(*this);
        ReplaceClipboardContent(calls, format, new Text(data), new Text(FakeLocaleData), Emptied());
        Writes.push_back(text);
        WriteFormats.push_back(format);
    }
};

// Code page 932 as far as the tests need it: ASCII as itself, a few
// Japanese characters as their double-byte codes, everything else as "?".
// With Id 65001 the ANSI code page is UTF-8, as the system's: an unpaired
// surrogate does not convert into it, and a byte that begins no UTF-8
// character comes out as U+FFFD. The legacy code page is that 932.
class FakeCodePage final : public CodePage {
public:
    unsigned Identifier() override { return Id; }

    std::optional<Text> FromUtf16Exactly(const std::u16string& codes) override {
        if (Id == Utf8CodePage) {
            Text utf8 = Utf16ToUtf8(codes);
            if (Wtf8ToUtf16(utf8) != codes) return std::nullopt;
            return utf8;
        }
        Text out;
        for (char16_t c : codes) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (auto it = Known().find(c); it != Known().end()) {
                out += it->second;
            } else {
                return std::nullopt;
            }
        }
        return out;
    }

    std::u16string ToUtf16(const Text& text) override {
        if (Id == Utf8CodePage) return Wtf8ToUtf16(Utf16ToUtf8(Wtf8ToUtf16(text)));
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<unsigned char>(text[i]) < 0x80) {
                out += static_cast<char16_t>(text[i]);
                continue;
            }
            char16_t c = u'?';
            for (const auto& [unit, bytes] : Known()) {
                if (text.compare(i, 2, bytes) == 0) {
                    c = unit;
                    ++i;
                    break;
                }
            }
            out += c;
        }
        return out;
    }

    bool DecodesTo(std::string_view text, std::u16string_view units) override {
        ++Comparisons;
        const LeadByteSet leadBytes = Id == Utf8CodePage ? LeadByteSet() : LeadByteSet::Cp932();
        return brhtml::DecodesTo(text, units, leadBytes, [this](std::string_view piece, char16_t* out) {
            const std::u16string codes = ToUtf16(Text(piece));
            std::copy(codes.begin(), codes.end(), out);
            return codes.size();
        });
    }

    // From the scripted answers, as the system's are taken, where there are.
    unsigned LegacyIdentifier() override { return LegacyAnswers ? LegacyCodePage(*LegacyAnswers) : LegacyId; }

    // Nothing for a byte of 0x80 or above that does not start a known
    // character.
    std::optional<std::u16string> LegacyToUtf16Exactly(const Text& text) override {
        ++LegacyConversions;
        if (LegacyIdentifier() != 932) return std::nullopt;
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<unsigned char>(text[i]) < 0x80) {
                out += static_cast<char16_t>(text[i]);
                continue;
            }
            bool known = false;
            for (const auto& [unit, bytes] : Known()) {
                if (text.compare(i, 2, bytes) == 0) {
                    out += unit;
                    ++i;
                    known = true;
                    break;
                }
            }
            if (!known) return std::nullopt;
        }
        return out;
    }

    LeadByteSet LegacyLeadBytes() override { return LegacyIdentifier() == 932 ? LeadByteSet::Cp932() : LeadByteSet(); }

    unsigned Id = 932;
    unsigned LegacyId = 932;
    // What the system answers about the user's language, which then decides
    // instead of LegacyId.
    std::optional<LegacyCodePageAnswers> LegacyAnswers;
    int LegacyConversions = 0;
    int Comparisons = 0;

private:
    static const std::map<char16_t, Text>& Known() {
        // clang-format off
        static const std::map<char16_t, Text> known = {
            {u'日', "日"}, {u'本', "本"}, {u'語', "語"}, {u'ソ', "ソ"}, {u'表', "表"}, {u'メ', "メ"}, {u'モ', "モ"}};
        // clang-format on
        return known;
    }
};

// Files in memory. A stream counts as open until it is destroyed.
class FakeFiles final : public Files {
public:
    struct File {
        Text Content;
        std::optional<std::int64_t> ReportedSize;  // a size other than the content's
    };

    std::unique_ptr<TFileStream> OpenRead(const FilePath& path) override {
        Opened.push_back(path);
        auto it = Disk.find(path.Bytes);
        if (it == Disk.end()) RaiseFOpenError(path);
        return std::make_unique<Stream>(*this, it->second);
    }

    void WriteReplacing(const FilePath& path, const std::vector<std::string_view>& pieces) override {
        if (Unwritable.count(path.Bytes) != 0) RaiseFCreateError(path);
        Text bytes;
        bool fromReadMemory = false;
        for (std::string_view piece : pieces) {
            bytes += piece;
            fromReadMemory = fromReadMemory || InReadMemory(piece);
        }
        Disk[path.Bytes] = {bytes, std::nullopt};
        Written.push_back(path);
        WrittenFromReadMemory.push_back(fromReadMemory);
    }

    // By the bytes of their paths.
    std::map<Text, File> Disk;
    std::set<Text> Unwritable;
    std::vector<FilePath> Opened;
    std::vector<FilePath> Written;
    // For each write, whether a piece of it lies in memory a read of the
    // source filled: the text converted where it was read, without a copy.
    // (A piece in a copy does not, as the copy is made while the memory read
    // into is still held.)
    std::vector<bool> WrittenFromReadMemory;
    int OpenStreams = 0;
    std::int64_t BytesRead = 0;

private:
    struct Span {
        const char* Begin;
        std::size_t Size;
    };
    // The memory every read of a source filled.
    std::vector<Span> readInto_;

    bool InReadMemory(std::string_view piece) const {
        const auto begin = reinterpret_cast<std::uintptr_t>(piece.data());
        for (const Span& read : readInto_) {
            const auto readBegin = reinterpret_cast<std::uintptr_t>(read.Begin);
            if (!piece.empty() && begin < readBegin + read.Size && readBegin < begin + piece.size()) return true;
        }
        return false;
    }

    class Stream final : public TFileStream {
    public:
        Stream(FakeFiles& files, const File& file) : files_(files), file_(file) { ++files_.OpenStreams; }
        ~Stream() override { --files_.OpenStreams; }
        std::int64_t Size() override {
            return file_.ReportedSize.value_or(static_cast<std::int64_t>(file_.Content.size()));
        }
        void ReadBuffer(char* buffer, std::size_t count) override {
            if (count > file_.Content.size() - position_) RaiseReadError();
            std::memcpy(buffer, file_.Content.data() + position_, count);
            position_ += count;
            files_.BytesRead += static_cast<std::int64_t>(count);
            files_.readInto_.push_back({buffer, count});
        }

    private:
        FakeFiles& files_;
        const File& file_;
        std::size_t position_ = 0;
    };
};

// Records the settings it is shown with and answers as scripted: with the
// path in Answer, with a cancel when Cancels is set, or with a failure. A
// dialog nobody scripted fails the test: it must not pass silently as a
// cancel.
class FakeSaveDialog final : public TSaveDialog {
public:
    std::optional<FilePath> Execute(const SaveDialogSettings& settings) override {
        Shown.push_back(settings);
        if (Fails) RaiseError("dialog failed");
        if (Answer) return Answer;
        if (!Cancels) ADD_FAILURE() << "unscripted save dialog for " << Hex(settings.FileName.Bytes);
        return std::nullopt;
    }

    std::optional<FilePath> Answer;
    bool Cancels = false;
    bool Fails = false;
    std::vector<SaveDialogSettings> Shown;
};

// Every fake, and the platform made of them.
struct FakeWorld {
    explicit FakeWorld(std::deque<bool> answers = {}, std::vector<FakeFormat> clipboard = {})
        : Prompt(std::move(answers)), Clipboard(std::move(clipboard)) {}

    Platform View() { return {Prompt, Clipboard, Ansi, FileSystem, Dialog}; }

    FakePrompts Prompt;
    FakeClipboard Clipboard;
    FakeCodePage Ansi;
    FakeFiles FileSystem;
    FakeSaveDialog Dialog;
};

}  // namespace brhtml::test
