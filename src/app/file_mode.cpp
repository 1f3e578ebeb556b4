#include "app/file_mode.h"

#include <utility>

#include "app/messages.h"
#include "core/br_conv.h"
#include "core/path_scan.h"

namespace brhtml {

namespace {

// The whole file; the count of bytes is fixed when it is opened. The file is
// closed again before this returns, also when reading fails.
Text ReadWholeFile(Files& files, const Text& path) {
    const std::unique_ptr<TFileStream> stream = files.OpenRead(path);
    Text text(static_cast<std::size_t>(NarrowTo<Pos>(stream->Size())), '\0');
    if (!text.empty()) stream->ReadBuffer(text.data(), text.size());
    return text;
}

}  // namespace

Text FileConfirmation(const Text& sourcePath, const Text& outputPath) {
    Text question = "ファイル\"";
    question += sourcePath;
    question += "\"をHTMLに変換し、\r\n\"";
    question += outputPath;
    question += "\"に出力します。\r\nよろしいですか？";
    return question;
}

std::vector<std::string_view> PagePieces(const Text& title, const Text& body) {
    static constexpr std::string_view Head = "<html><head><title>";
    static constexpr std::string_view AfterTitle = "</title></head><body>\r\n";
    static constexpr std::string_view Tail = "</body></html>\r\n";
    const std::int64_t size = static_cast<std::int64_t>(Head.size() + title.size() + AfterTitle.size() +
                                                        body.size() + Tail.size());
    NarrowTo<Pos>(size);
    return {Head, title, AfterTitle, body, Tail};
}

void RunFileMode(const Text& sourcePath, Platform& platform, const LeadByteSet& leadBytes) {
    Prompts& prompts = platform.Prompt;
    const Text outputPath = HtmlPathFor(sourcePath, leadBytes);
    // This one question also stands for the line-break conversion.
    if (!prompts.AskYesNo(FileConfirmation(sourcePath, outputPath))) return;

    Text text = ReadWholeFile(platform.FileSystem, sourcePath);
    if (br_conv::HasSpecialChars(text) && prompts.AskYesNo(FileSpecialCharsQuestion))
        text = br_conv::EscapeSpecialChars(text);
    text = br_conv::ConvertLineBreaks(text);
    const auto ask = [&](const Text& question) { return prompts.AskYesNo(question); };
    text = br_conv::LinkUrls(std::move(text), leadBytes, ask);

    const Text title = prompts.AskYesNo(TitleQuestion) ? sourcePath : NamePart(sourcePath, leadBytes);
    // Written in pieces, so the text is not copied once more into a page.
    const std::vector<std::string_view> page = PagePieces(title, text);

    SaveDialogSettings settings;
    settings.Title = SaveDialogTitle;
    settings.FileName = CutAtCharacter(outputPath, SaveDialogNameBytes, leadBytes);
    settings.Filter = SaveDialogFilter;
    settings.FilterIndex = 1;
    settings.InitialDir = DialogFolderOf(outputPath, leadBytes);
    const std::optional<Text> chosen = platform.SaveDialog.Execute(settings);
    if (!chosen) {
        prompts.Inform(CancelledMessage);
        return;
    }
    platform.FileSystem.WriteReplacing(*chosen, page);
}

}  // namespace brhtml
