#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "app/messages.h"
#include "core/errors.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::Hex;

TEST(SourceCharset, LiteralsAreCodePage932) {
    // Fails at once if the build lost -fexec-charset=CP932.
    const Text so = "ソ";  // katakana SO: its second byte is a backslash
    EXPECT_EQ(Hex(so), Hex("\x83\x5C"));
    EXPECT_EQ(Hex("ソフト表"), Hex("\x83\x5C\x83\x74\x83\x67\x95\x5C"));
}

struct KindCase {
    const char* Shows;
    const char* Kind;
    Text Message;
    void (*Raise)();
};

// clang-format off
const KindCase KindCases[] = {
    {"range error", "ERangeError", RangeErrorMessage, [] { RaiseRangeError(); }},
    {"overflow", "EIntOverflow", IntOverflowMessage, [] { RaiseIntOverflow(); }},
    {"out of memory", "EOutOfMemory", OutOfMemoryMessage, [] { RaiseOutOfMemory(); }},
    {"read error", "EReadError", ReadErrorMessage, [] { RaiseReadError(); }},
    {"write error", "EWriteError", WriteErrorMessage, [] { RaiseWriteError(); }},
    {"clipboard", "Exception", ClipboardOpenMessage, [] { RaiseError(ClipboardOpenMessage); }},
    // The path goes in as data: a "%s" in it stays as it is.
    {"open error", "EFOpenError", "ファイル C:\\100%s\\ソ.txt は開けません",
     [] { RaiseFOpenError("C:\\100%s\\ソ.txt"); }},
    {"create error", "EFCreateError", "ファイル a&b.html を作成できません",
     [] { RaiseFCreateError("a&b.html"); }},
    {"create error naming where the old content is", "EFCreateError",
     "ファイル C:\\a.html を作成できません。元の内容は C:\\~1F2E3D4 に残っています",
     [] { RaiseFCreateError("C:\\a.html", "C:\\~1F2E3D4"); }},
};
// clang-format on

TEST(Errors, CarryKindNameMessageAndAddress) {
    for (const auto& c : KindCases) {
        SCOPED_TRACE(c.Shows);
        try {
            c.Raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.KindName(), c.Kind);
            EXPECT_EQ(Hex(e.Message()), Hex(c.Message));
            EXPECT_NE(e.RaisedAt(), nullptr);
        }
    }
}

// Two raises of one kind from two places carry two addresses, both in the
// code that raised rather than in the shared helper.
__attribute__((noinline)) const void* RaiseHere(int where) {
    try {
        if (where == 0) RaiseRangeError();
        RaiseRangeError();
    } catch (const ERangeError& e) {
        return e.RaisedAt();
    }
}

TEST(Errors, AddressIsTheRaisingCallSite) {
    const auto* first = static_cast<const unsigned char*>(RaiseHere(0));
    const auto* second = static_cast<const unsigned char*>(RaiseHere(1));
    EXPECT_NE(first, second);
    const auto* self = reinterpret_cast<const unsigned char*>(&RaiseHere);
    // Both addresses lie in RaiseHere, a few hundred bytes at most.
    EXPECT_GT(first, self);
    EXPECT_LT(first, self + 1024);
    EXPECT_GT(second, self);
    EXPECT_LT(second, self + 1024);
}

// The report shows each name from its own form, the texts around them as
// the program's own.
struct ShownCase {
    const char* Shows;
    void (*Raise)();
    std::vector<TextPiece> Pieces;
};

#define HAN "\xED\x95\x9C"  // hangul HAN in UTF-8

// clang-format off
const ShownCase ShownCases[] = {
    {"open error, UTF-8 name", [] { RaiseFOpenError(FilePath("C:\\" HAN, TextForm::Utf8)); },
     {{"ファイル ", TextForm::Own}, {"C:\\" HAN, TextForm::Utf8}, {" は開けません", TextForm::Own}}},
    {"create error, ANSI name", [] { RaiseFCreateError("C:\\ソ.html"); },
     {{"ファイル ", TextForm::Own}, {"C:\\ソ.html", TextForm::Ansi}, {" を作成できません", TextForm::Own}}},
    {"create error with the old content's name, both UTF-8",
     [] { RaiseFCreateError(FilePath("C:\\" HAN ".html", TextForm::Utf8), FilePath("C:\\~AB", TextForm::Utf8)); },
     {{"ファイル ", TextForm::Own},
      {"C:\\" HAN ".html", TextForm::Utf8},
      {" を作成できません", TextForm::Own},
      {"。元の内容は ", TextForm::Own},
      {"C:\\~AB", TextForm::Utf8},
      {" に残っています", TextForm::Own}}},
    {"create error with the old content's name, both ANSI", [] { RaiseFCreateError("C:\\ソ", "C:\\A"); },
     {{"ファイル ", TextForm::Own},
      {"C:\\ソ", TextForm::Ansi},
      {" を作成できません", TextForm::Own},
      {"。元の内容は ", TextForm::Own},
      {"C:\\A", TextForm::Ansi},
      {" に残っています", TextForm::Own}}},
};
// clang-format on

TEST(Errors, FileErrorsShowEachNameInItsForm) {
    for (const auto& c : ShownCases) {
        SCOPED_TRACE(c.Shows);
        try {
            c.Raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Shown().Pieces(), c.Pieces);
            EXPECT_EQ(Hex(e.Message()), Hex(e.Shown().Bytes())) << "the message is the shown text's bytes";
        }
    }
}

TEST(Errors, OutOfMemoryIsAlsoBadAlloc) {
    try {
        RaiseOutOfMemory();
    } catch (const std::bad_alloc& e) {
        EXPECT_EQ(Hex(e.what()), Hex(OutOfMemoryMessage));
        return;
    }
    ADD_FAILURE() << "not caught as std::bad_alloc";
}

TEST(Errors, FailedAllocationRaisesOutOfMemory) {
    InstallOutOfMemoryHandler();
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    test::ExpectRaises<EOutOfMemory>(OutOfMemoryMessage, [&] { handler(); });
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer aborts on an impossible allocation instead of failing it.
#else
    test::ExpectRaises<EOutOfMemory>(OutOfMemoryMessage, [] {
        volatile std::size_t huge = std::numeric_limits<std::ptrdiff_t>::max() / 2;
        // Kept in a volatile so the allocation cannot be left out.
        char* volatile p = new char[huge];
        delete[] p;
    });
#endif
    std::set_new_handler(nullptr);
}

}  // namespace
}  // namespace brhtml
