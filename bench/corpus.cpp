/*
 * Builds the benchmark prose by appending randomly drawn words until the requested size is
 * reached, mixing in special characters, numbered URLs and CR LF line ends on the way. The draws
 * share one generator with a fixed seed, so equal options give the same text again within a build,
 * and an added or reordered draw changes the text after it.
 */
#include "corpus.h"

#include <random>
#include <string_view>

namespace brhtml::bench {

namespace {

// clang-format off
constexpr std::string_view EnglishWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with", "be", "by",
    "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an",
    "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has", "there",
    "been", "if", "more", "when", "will", "would", "who", "so", "no", "paste", "text", "page",
    "clipboard", "morning", "letters", "window", "written", "between", "another", "simple",
    "converted", "question", "answer", "program", "people", "through", "always", "little",
};
// clang-format on

// Compiled to code page 932 like every literal of the project.
// clang-format off
constexpr std::string_view JapaneseWords[] = {
    "今日は", "天気が", "良いので", "散歩に", "行きました。", "文章を", "ブログに", "貼り付けると",
    "改行が", "消えて", "しまいます。", "そこで", "このソフトを", "使って", "表示を", "整えます。",
    "東京", "大阪", "京都", "表計算", "予定表", "ソース", "能力", "十分", "機能", "申し込み",
    "、", "。", "です", "ます", "でした", "ありがとう", "ございます", "漢字", "ひらがな", "カタカナ",
};
// clang-format on

constexpr std::string_view Specials[] = {"\"", "&", "<", ">"};

constexpr std::size_t LineLength = 70;

}  // namespace

Text MakeCorpus(const CorpusOptions& options) {
    std::mt19937 rng(2026);
    const bool english = options.Lang == Language::English;
    // Both ends of the range are inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> word(0,
                                                    (english ? std::size(EnglishWords) : std::size(JapaneseWords)) - 1);
    std::uniform_int_distribution<std::size_t> special(0, std::size(Specials) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // For UrlEvery 200 the gap is 100 to 300 bytes, 200 on average; for 0 it is never drawn.
    std::uniform_int_distribution<std::size_t> urlGap(options.UrlEvery / 2, options.UrlEvery + options.UrlEvery / 2);

    Text text;
    // The last turn can run past Size by a word, a URL and a line end; the spare bytes hold that
    // without a reallocation.
    text.reserve(options.Size + 256);
    std::size_t lineStart = 0;
    // SIZE_MAX is never reached, which turns URLs off.
    std::size_t nextUrl = options.UrlEvery ? urlGap(rng) : SIZE_MAX;
    unsigned urlCount = 0;
    while (text.size() < options.Size) {
        text += english ? EnglishWords[word(rng)] : JapaneseWords[word(rng)];
        // One special per ~100 bytes: English words average ~5 bytes with
        // their blank, Japanese ones ~8.
        if (options.SpecialChars && percent(rng) < (english ? 5 : 8)) text += Specials[special(rng)];
        if (english) text += ' ';
        if (text.size() >= nextUrl) {
            nextUrl = text.size() + urlGap(rng);  // start to start
            text += " http://www.example.com/notes/";
            text += std::to_string(urlCount++);
            text += ".html?lang=ja ";
        }
        // Tested only after whole words and URLs, so lines run somewhat over LineLength and no
        // word is split.
        if (text.size() - lineStart >= LineLength) {
            text += "\r\n";
            lineStart = text.size();
        }
    }
    // Cuts the overshoot to the exact size, possibly inside a double-byte character, a URL or a CR
    // LF.
    text.resize(options.Size);
    return text;
}

}  // namespace brhtml::bench
