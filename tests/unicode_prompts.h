#pragma once
// The program's texts as the suites that read its boxes in Unicode expect
// them (the Western and the UTF-8 scenarios, where the program's own bytes
// are no use to compare with). Written once here; the unit test
// UnicodePrompts.AreTheProgramsTexts ties each to app/messages.h.

#include <string>
#include <string_view>

#include "app/version.h"

namespace brhtml::unicode_prompts {

inline constexpr std::u16string_view Caption = u"brhtml Ver " BRHTML_VERSION u" - テキストをHTMLに変換";
inline constexpr std::u16string_view LineBreakQuestion = u"クリップボード内の改行を<br>に変換します。よろしいですか？";
inline constexpr std::u16string_view ClipboardSpecialCharsQuestion =
    u"クリップボード内の特殊文字をHTML形式に変換しますか？";
inline constexpr std::u16string_view HtmlOfferQuestion =
    u"クリップボード内にHTMLデータが見つかりました。これを使用しますか？";
inline constexpr std::u16string_view TitleQuestion =
    u"タイトルをフルパスのファイル名にしますか？なお、\"いいえ\"を選択した場合、ファイル名のみになります。";
inline constexpr std::u16string_view SaveDialogTitle = u"名前を付けて保存";
inline constexpr std::u16string_view ErrorReportCaption = u"アプリケーション エラー";
inline constexpr std::u16string_view FixedErrorReport =
    u"エラーが発生しましたが、その内容を表示できません。\r\nメモリが足りない可能性があります。";

// The question about a URL, its href form on a line of its own.
inline std::u16string UrlQuestion(std::u16string_view href) {
    return u"URLが見つかりました。タグに変換しますか？\r\n" + std::u16string(href);
}

inline std::u16string FileConfirmation(std::u16string_view source, std::u16string_view output) {
    return u"ファイル\"" + std::u16string(source) + u"\"をHTMLに変換し、\r\n\"" + std::u16string(output) +
           u"\"に出力します。\r\nよろしいですか？";
}

}  // namespace brhtml::unicode_prompts
