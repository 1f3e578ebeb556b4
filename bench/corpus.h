#pragma once
// Deterministic prose for the benchmarks: English or Japanese (code page
// 932), lines of about 70 bytes ending in CR LF, about 1% of the bytes one of
// " & < >, no URL prefix unless asked for.

#include <cstddef>

#include "core/text.h"

namespace brhtml::bench {

enum class Language { English, Japanese };

struct CorpusOptions {
    Language Lang = Language::English;
    std::size_t Size = 0;
    bool SpecialChars = true;
    // Average distance in bytes between URLs; 0 for none.
    std::size_t UrlEvery = 0;
};

Text MakeCorpus(const CorpusOptions& options);

}  // namespace brhtml::bench
