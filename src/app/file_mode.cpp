#include "app/file_mode.h"

#include <utility>

#include "app/messages.h"
#include "core/br_conv.h"
#include "core/path_scan.h"
#include "core/unicode.h"

namespace brhtml {

namespace {

// The whole file, with room to convert it in place; the count of bytes is
// fixed when it is opened. The file is closed again before this returns,
// also when reading fails.
Text ReadWholeFile(Files& files, const FilePath& path) {
    const std::unique_ptr<TFileStream> stream = files.OpenRead(path);
    const auto size = static_cast<std::size_t>(NarrowTo<Pos>(stream->Size()));
    Text text;
    text.reserve(br_conv::CapacityToConvert(size));
    text.resize(size);
    if (!text.empty()) stream->ReadBuffer(text.data(), text.size());
    return text;
}

// A source's text for the conversions: an ANSI source's bytes as they are;
// a Unicode source's as UTF-8, without the byte-order mark.
struct SourceText {
    Text Bytes;
    bool Unicode = false;
    // The bytes are kept in the legacy code page, not the ANSI one.
    bool Legacy = false;
};

// Under the UTF-8 ANSI code page, a source that is not UTF-8 is most likely
// a file of the user's older programs, in the legacy code page of the
// user's language: as UTF-8 when every byte is a character of that code
// page. Otherwise its bytes are kept as they are, in that code page, for a
// page that declares it; a conversion would have to replace some of them.
SourceText FromLegacyCodePage(Text bytes, CodePage& ansi) {
    if (IsUtf8(bytes)) return {std::move(bytes), true};  // ASCII
    if (const std::optional<std::u16string> codes = ansi.LegacyToUtf16Exactly(bytes))
        // A code page's characters hold no unpaired surrogate.
        return {Utf16ToWtf8(*codes, br_conv::CapacityToConvert), true};
    return {std::move(bytes), false, true};
}

SourceText Decode(Text bytes) {
    const SourceForm form = DetectSourceEncoding(bytes);
    switch (form.Encoding) {
    case SourceEncoding::Ansi:
        return {std::move(bytes), false};
    case SourceEncoding::Utf8:
        bytes.erase(0, form.BomLength);
        return {std::move(bytes), true};
    case SourceEncoding::Utf16Le:
    case SourceEncoding::Utf16Be:
        break;
    }
    const bool bigEndian = form.Encoding == SourceEncoding::Utf16Be;
    const std::string_view units = std::string_view(bytes).substr(form.BomLength);
    return {Utf16FileToUtf8(units, bigEndian, br_conv::CapacityToConvert), true};
}

// The label of the legacy code page, or nullptr for none: bytes that are
// not UTF-8 must never be declared so.
const char* LegacyLabel(unsigned codePage) { return codePage == Utf8CodePage ? nullptr : CharsetLabel(codePage); }

}  // namespace

std::vector<std::string_view> PagePieces(const Text& title, const Text& body, const char* label) {
    static constexpr std::string_view Head = "<html><head>";
    static constexpr std::string_view BeforeLabel = "<meta charset=\"";
    static constexpr std::string_view AfterLabel = "\">";
    static constexpr std::string_view BeforeTitle = "<title>";
    static constexpr std::string_view AfterTitle = "</title></head><body>\r\n";
    static constexpr std::string_view Tail = "</body></html>\r\n";
    std::vector<std::string_view> pieces;
    if (label != nullptr)
        pieces = {Head, BeforeLabel, label, AfterLabel, BeforeTitle, title, AfterTitle, body, Tail};
    else
        pieces = {Head, BeforeTitle, title, AfterTitle, body, Tail};
    std::int64_t size = 0;
    for (std::string_view piece : pieces) size += static_cast<std::int64_t>(piece.size());
    RequireTextSize(size);
    return pieces;
}

void RunFileMode(const FilePath& sourcePath, Platform& platform, const LeadByteSet& leadBytes) {
    Prompts& prompts = platform.Prompt;
    // A path in UTF-8 is scanned without lead bytes.
    const LeadByteSet pathLeadBytes = sourcePath.IsUnicode() ? LeadByteSet() : leadBytes;
    const FilePath outputPath(HtmlPathFor(sourcePath.Bytes, pathLeadBytes), sourcePath.Form);
    // This one question also stands for the line-break conversion.
    if (!prompts.AskYesNo(FileConfirmation(sourcePath, outputPath))) return;

    SourceText source = Decode(ReadWholeFile(platform.FileSystem, sourcePath));
    if (!source.Unicode && platform.Ansi.Identifier() == Utf8CodePage)
        source = FromLegacyCodePage(std::move(source.Bytes), platform.Ansi);
    // A name the ANSI code page lacks can only stand in a UTF-8 page.
    if (!source.Unicode && !source.Legacy && sourcePath.IsUnicode())
        source = {Utf16ToUtf8(platform.Ansi.ToUtf16(source.Bytes)), true};
    Text& text = source.Bytes;
    // No byte of a UTF-8 multi-byte character is ASCII: on a Unicode text
    // every search stays exact without lead bytes.
    const LeadByteSet textLeadBytes =
        source.Unicode ? LeadByteSet() : source.Legacy ? platform.Ansi.LegacyLeadBytes() : leadBytes;
    // Escaping and the line breaks in one pass when both are wanted.
    if (br_conv::HasSpecialChars(text) && prompts.AskYesNo(FileSpecialCharsQuestion))
        text = br_conv::EscapeAndConvertLineBreaks(std::move(text));
    else
        text = br_conv::ConvertLineBreaks(std::move(text));
    // The question is the program's own text and an ASCII URL.
    const auto ask = [&](const Text& question) { return prompts.AskYesNo(UserText(question)); };
    text = br_conv::LinkUrls(std::move(text), textLeadBytes, ask);

    Text title = prompts.AskYesNo(TitleQuestion) ? sourcePath.Bytes : NamePart(sourcePath.Bytes, pathLeadBytes);
    // A Unicode page is UTF-8 throughout, its title too; a page cannot
    // hold an unpaired surrogate of a name. In a page of the legacy code
    // page the title, in UTF-8 as a name is under the UTF-8 ANSI code page,
    // is written in ASCII, which that page reads the same.
    if (source.Legacy)
        title = AsciiWithCharacterReferences(Wtf8ToUtf16(title));
    else if (sourcePath.IsUnicode())
        title = Utf16ToUtf8(Wtf8ToUtf16(title));
    else if (source.Unicode)
        title = Utf16ToUtf8(platform.Ansi.ToUtf16(title));
    const char* label = source.Unicode  ? Utf8Label
                        : source.Legacy ? LegacyLabel(platform.Ansi.LegacyIdentifier())
                                        : CharsetLabel(platform.Ansi.Identifier());
    // Written in pieces, so the text is not copied once more into a page.
    const std::vector<std::string_view> page = PagePieces(title, text, label);

    SaveDialogSettings settings;
    settings.Title = SaveDialogTitle;
    // The dialog's buffer holds 260 characters: ANSI bytes, or UTF-16 code
    // units for a name in UTF-8.
    settings.FileName = FilePath(outputPath.IsUnicode() ? CutToUtf16Units(outputPath.Bytes, SaveDialogNameBytes)
                                                        : CutAtCharacter(outputPath.Bytes, SaveDialogNameBytes, leadBytes),
                                 outputPath.Form);
    settings.Filter = SaveDialogFilter;
    settings.FilterIndex = 1;
    settings.InitialDir = FilePath(DialogFolderOf(outputPath.Bytes, pathLeadBytes), outputPath.Form);
    const std::optional<FilePath> chosen = platform.SaveDialog.Execute(settings);
    if (!chosen) {
        prompts.Inform(CancelledMessage);
        return;
    }
    platform.FileSystem.WriteReplacing(*chosen, page);
}

}  // namespace brhtml
