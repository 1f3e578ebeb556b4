#include "app/file_mode.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/conversion.h"
#include "app/messages.h"
#include "core/br_conv.h"
#include "core/charset_label.h"
#include "core/path_scan.h"
#include "core/unicode.h"

namespace brhtml {

namespace {

// The whole file, with room to convert it in place; the count of bytes is
// fixed when it is opened. A UTF-16 file, told by its first two bytes, gets
// the room to become UTF-8 in place as well. The file is closed again before
// this returns, also when reading fails.
Text ReadWholeFile(Files& files, const FilePath& path) {
    const std::unique_ptr<TFileStream> stream = files.OpenRead(path);
    const auto size = static_cast<std::size_t>(NarrowTo<Pos>(stream->Size()));
    const std::size_t head = std::min<std::size_t>(size, 2);
    char first[2] = {};
    if (head > 0) stream->ReadBuffer(first, head);
    const std::string_view mark(first, head);
    const SourceEncoding encoding = DetectSourceEncoding(mark).Encoding;
    const bool utf16 = encoding == SourceEncoding::Utf16Le || encoding == SourceEncoding::Utf16Be;
    Text text;
    text.reserve(br_conv::CapacityToConvert(utf16 ? Utf16FileToUtf8Room(size) : size));
    text.assign(mark);
    text.resize(size);
    if (size > head) stream->ReadBuffer(text.data() + head, size - head);
    return text;
}

// A source's text for the conversions: an ANSI source's bytes as they are;
// a Unicode source's as UTF-8, without the byte-order mark.
EncodedText Decode(Text bytes) {
    const SourceForm form = DetectSourceEncoding(bytes);
    switch (form.Encoding) {
    case SourceEncoding::Ansi:
        return {std::move(bytes), TextForm::Ansi};
    case SourceEncoding::Utf8:
        bytes.erase(0, form.BomLength);
        return {std::move(bytes), TextForm::Utf8};
    case SourceEncoding::Utf16Le:
    case SourceEncoding::Utf16Be:
        break;
    }
    const bool bigEndian = form.Encoding == SourceEncoding::Utf16Be;
    return {Utf16FileToUtf8(std::move(bytes), form.BomLength, bigEndian), TextForm::Utf8};
}

// Under the UTF-8 ANSI code page, a source that is not UTF-8 is most likely
// a file of the user's older programs, in the legacy code page of the
// user's language: made UTF-8 when every byte is a character of that code
// page. Otherwise its bytes are kept as they are, in that code page, for a
// page that declares it (false); a conversion would have to replace some.
bool FromLegacyCodePage(EncodedText& source, CodePage& ansi) {
    if (IsUtf8(source.Bytes)) {  // ASCII
        source.Form = TextForm::Utf8;
        return true;
    }
    const std::optional<std::u16string> codes = ansi.LegacyToUtf16Exactly(source.Bytes);
    if (!codes) return false;
    // A code page's characters hold no unpaired surrogate.
    source = {Utf16ToWtf8(*codes, br_conv::CapacityToConvert), TextForm::Utf8};
    return true;
}

// The label of a page in the legacy code page; none for UTF-8, which such a
// page is not.
const char* LegacyLabel(unsigned codePage) { return codePage == Utf8CodePage ? nullptr : CharsetLabel(codePage); }

}  // namespace

std::vector<std::string_view> PagePieces(std::string_view title, std::string_view body, const char* label) {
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
    const FilePath outputPath = HtmlPathFor(sourcePath, leadBytes);
    // This one question also stands for the line-break conversion.
    if (!prompts.AskYesNo(FileConfirmation(sourcePath, outputPath))) return;

    EncodedText source = Decode(ReadWholeFile(platform.FileSystem, sourcePath));
    // Bytes kept in the legacy code page of the user's language.
    const bool legacy =
        !source.IsUnicode() && platform.Ansi.Identifier() == Utf8CodePage && !FromLegacyCodePage(source, platform.Ansi);
    // A name the ANSI code page lacks can only stand in a UTF-8 page.
    if (!source.IsUnicode() && !legacy && sourcePath.IsUnicode())
        source = {Utf16ToUtf8(platform.Ansi.ToUtf16(source.Bytes)), TextForm::Utf8};
    ConvertText(source, prompts, FileSpecialCharsQuestion, legacy ? platform.Ansi.LegacyLeadBytes() : leadBytes);

    Text title = prompts.AskYesNo(TitleQuestion) ? sourcePath.Bytes : NamePart(sourcePath, leadBytes).Bytes;
    // A Unicode page is UTF-8 throughout, its title too; a page cannot
    // hold an unpaired surrogate of a name. In a page of the legacy code
    // page the title, in UTF-8 as a name is under the UTF-8 ANSI code page,
    // is written in ASCII, which that page reads the same.
    if (legacy)
        title = AsciiWithCharacterReferences(Wtf8ToUtf16(title));
    else if (sourcePath.IsUnicode())
        title = Utf16ToUtf8(Wtf8ToUtf16(title));
    else if (source.IsUnicode())
        title = Utf16ToUtf8(platform.Ansi.ToUtf16(title));
    const char* label = source.IsUnicode() ? Utf8Label
                        : legacy           ? LegacyLabel(platform.Ansi.LegacyIdentifier())
                                           : CharsetLabel(platform.Ansi.Identifier());
    // Written in pieces, so the text is not copied once more into a page.
    const std::vector<std::string_view> page = PagePieces(title, source.Bytes, label);

    SaveDialogSettings settings;
    settings.Title = SaveDialogTitle;
    // The dialog's buffer holds 260 characters: ANSI bytes, or UTF-16 code
    // units for a name in UTF-8.
    settings.FileName =
        outputPath.WithBytes(outputPath.IsUnicode() ? CutToUtf16Units(outputPath.Bytes, SaveDialogNameBytes)
                                                    : CutAtCharacter(outputPath.Bytes, SaveDialogNameBytes,
                                                                     outputPath.LeadBytes(leadBytes)));
    settings.Filter = SaveDialogFilter;
    settings.InitialDir = DialogFolderOf(outputPath, leadBytes);
    const std::optional<FilePath> chosen = platform.SaveDialog.Execute(settings);
    if (!chosen) {
        prompts.Inform(CancelledMessage);
        return;
    }
    platform.FileSystem.WriteReplacing(*chosen, page);
}

}  // namespace brhtml
