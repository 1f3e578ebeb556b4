#pragma once
// Every text the program shows, in code page 932 once compiled; the texts
// with parts from data are functions. Only the messages of the error kinds
// stay with those kinds (core/errors.h).

#include <string>
#include <vector>

#include "app/version.h"
#include "core/user_text.h"

namespace brhtml {

inline constexpr char AppTitle[] = "brhtml Ver " BRHTML_VERSION " - テキストをHTMLに変換";

// Both modes: the question asked for each URL, its href form on a line of
// its own after it.
inline constexpr char UrlQuestion[] = "URLが見つかりました。タグに変換しますか？\r\n";

inline UserText UrlQuestionAbout(const Text& href) {
    UserText question(UrlQuestion);
    // The href is ASCII, the same bytes in every form.
    question.Add(href, TextForm::Own);
    return question;
}

// Clipboard mode.
inline constexpr char HtmlFormatName[] = "HTML Format";
inline constexpr char HtmlOfferQuestion[] = "クリップボード内にHTMLデータが見つかりました。これを使用しますか？";
inline constexpr char LineBreakQuestion[] = "クリップボード内の改行を<br>に変換します。よろしいですか？";
inline constexpr char ClipboardSpecialCharsQuestion[] = "クリップボード内の特殊文字をHTML形式に変換しますか？";
inline constexpr char NoFragmentMessage[] =
    "HTMLデータから取り出せる部分が見つかりませんでした。\r\nクリップボードは変更されていません。";
inline constexpr char ClipboardTextUnavailableMessage[] =
    "クリップボードのテキストを取得できませんでした。クリップボードは変更されていません";
inline constexpr char ClipboardOwnerNotRespondingMessage[] =
    "クリップボードのデータを持つプログラムが応答しません。クリップボードは変更されていません";
inline constexpr char ClipboardEmptyFailedMessage[] = "クリップボードを空にできません";
inline constexpr char ClipboardSetFailedMessage[] =
    "クリップボードにデータを設定できません。クリップボードは元の内容に戻しました";
inline constexpr char ClipboardNotSetMessage[] = "クリップボードにデータを設定できません";
// A write that emptied the clipboard and could not set its text: what of
// the old content did not come back, by name.
inline std::string ClipboardDataLostMessage(const std::vector<Text>& names) {
    std::string message = "クリップボードにデータを設定できず、次のデータは元に戻せませんでした: ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i == 0 ? "" : "、") + names[i];
    return message;
}
// The report's names of data the clipboard held.
inline constexpr char ClipboardTextDataName[] = "テキスト";
inline constexpr char ClipboardPictureDataName[] = "画像";
inline constexpr char ClipboardDrawingDataName[] = "図";
inline constexpr char ClipboardFileListDataName[] = "ファイルの一覧";
inline std::string ClipboardFormatNumberName(unsigned format) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4) hex += Digits[(format >> shift) & 0xF];
    return "形式 0x" + hex;
}
inline constexpr char ClipboardOpenMessage[] = "クリップボードを開くことができません";

// File mode.
inline constexpr char FileSpecialCharsQuestion[] = "特殊文字をHTML形式に変換しますか？";
inline constexpr char TitleQuestion[] =
    "タイトルをフルパスのファイル名にしますか？なお、\"いいえ\"を選択した場合、ファイル名のみになります。";
inline constexpr char CancelledMessage[] = "変換はキャンセルされました。";
inline constexpr char SaveDialogTitle[] = "名前を付けて保存";
inline constexpr char SaveDialogFilter[] = "HTML File(*.html;*.htm;*.shtml)|*.html;*.htm;*.shtml";


// Start-up.
inline constexpr char WindowCreateFailedMessage[] = "ウィンドウを作成できません";

// The default error report.
inline constexpr char ErrorReportCaption[] = "アプリケーション エラー";
inline constexpr char UnknownErrorMessage[] = "原因不明のエラーです";
inline constexpr char AccessViolationMessage[] = "アクセス違反です";
inline constexpr char StackOverflowMessage[] = "スタックオーバーフローです";
inline constexpr char DivideByZeroMessage[] = "0 で除算しました";
inline constexpr char ProcessorFaultMessage[] = "プロセッサ例外が発生しました";
// Shown when the report itself cannot be built.
inline constexpr char FixedErrorReport[] =
    "エラーが発生しましたが、その内容を表示できません。\r\nメモリが足りない可能性があります。";

// The default error report: "<kind>" ReportAtModule "<module>" ReportAtOffset
// "<offset>" ReportHappened "<message>".
inline constexpr char ReportAtModule[] = " がモジュール ";
inline constexpr char ReportAtOffset[] = " の ";
inline constexpr char ReportHappened[] = " で発生しました。\r\n";

// "ファイル"<source>"をHTMLに変換し、" CR LF ""<output>"に出力します。" CR LF "よろしいですか？"
inline constexpr char FileConfirmationBefore[] = "ファイル\"";
inline constexpr char FileConfirmationBetween[] = "\"をHTMLに変換し、\r\n\"";
inline constexpr char FileConfirmationAfter[] = "\"に出力します。\r\nよろしいですか？";
inline UserText FileConfirmation(const FilePath& sourcePath, const FilePath& outputPath) {
    UserText question = FileConfirmationBefore;
    question.Add(sourcePath.Bytes, sourcePath.Form);
    question.Add(FileConfirmationBetween, TextForm::Own);
    question.Add(outputPath.Bytes, outputPath.Form);
    question.Add(FileConfirmationAfter, TextForm::Own);
    return question;
}

// The save dialog failed with the system's error code.
inline std::string SaveDialogFailedMessage(unsigned long code) {
    return "保存ダイアログを表示できません（エラー " + std::to_string(code) + "）";
}

// A conversion between code pages failed with the system's error code.
inline std::string ConversionFailedMessage(unsigned long code) {
    return "文字コードを変換できません（エラー " + std::to_string(code) + "）";
}

}  // namespace brhtml
