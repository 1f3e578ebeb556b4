#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/file_replace.h"
#include "core/errors.h"
#include "fakes/fake_file_calls.h"
#include "test_util.h"

namespace brhtml {
namespace {

using test::CallKind;
using test::FakeFileCalls;
using test::FileCall;
using test::Hex;
using File = FakeFileCalls::File;
using Replacement = FileCalls::Replacement;

const LeadByteSet Cp932 = LeadByteSet::Cp932();

// The page in the pieces the protocol writes one after the other.
const std::vector<std::string_view> NewPagePieces = {"<html>", "new page", "</html>"};
const Text NewPage = "<html>new page</html>";
// The file at the target before the run: hidden, so that a test sees
// whether the page took over its attributes.
const File OldFile = {"old page", true};

const FilePath Target = "C:\\out\\page.html";
// A folder whose name ends in a 0x5C trail byte.
const FilePath SoTarget = "C:\\" SO "\\page.html";
// Hangul HAN is ED 95 9C in UTF-8; read with the lead bytes of code page
// 932, its 9C would take the backslash after it along.
const FilePath Utf8Target("D:\\\xED\x95\x9C\\page.html", TextForm::Utf8);

// What a run raised: kind and message; both empty when nothing was.
struct Raised {
    std::string Kind;
    Text Message;
    bool operator==(const Raised&) const = default;
};

void PrintTo(const Raised& raised, std::ostream* os) {
    *os << (raised.Kind.empty() ? "nothing raised" : raised.Kind) << " " << Hex(raised.Message);
}

const Raised Nothing = {};
const Raised WriteError = {"EWriteError", WriteErrorMessage};

Raised CreateError(const FilePath& target) {
    return {"EFCreateError", "ファイル " + target.Bytes + " を作成できません"};
}

Raised OldContentError(const FilePath& target, const FilePath& oldContent) {
    return {"EFCreateError",
            "ファイル " + target.Bytes + " を作成できません。元の内容は " + oldContent.Bytes + " に残っています"};
}

// Writes the new page at target; what that raised.
Raised WriteAndCatch(FakeFileCalls& fake, const FilePath& target) {
    try {
        WriteReplacing(fake, target, NewPagePieces, Cp932);
    } catch (const Exception& e) {
        EXPECT_NE(e.RaisedAt(), nullptr);
        return {e.KindName(), e.Message()};
    }
    return Nothing;
}

FakeFileCalls Prepared(const FilePath& target, bool targetPresent) {
    FakeFileCalls fake;
    if (targetPresent) fake.Disk[target.Bytes] = OldFile;
    return fake;
}

// The backup name the run handed to Replace; empty when it made no such call.
FilePath BackupName(const FakeFileCalls& fake) {
    for (const FileCall& call : fake.Calls)
        if (call.Kind == CallKind::Replace) return call.Paths[2];
    return FilePath();
}

enum class Result {
    Written,         // the target holds the new page, with the old file's attribute
    AsBefore,        // the target as it was, or still absent
    OldUnderBackup,  // the target gone, its old file under the backup name
};

// The disk after a run: the target as the result says, every file of
// another program as it made it, a leftover only where its deletion was
// made to fail, and no file open.
void ExpectDisk(const FakeFileCalls& fake, const std::map<Text, File>& before, const FilePath& target, Result result) {
    std::map<Text, File> expected = before;
    const auto old = before.find(target.Bytes);
    switch (result) {
    case Result::Written:
        expected[target.Bytes] = {NewPage, old != before.end() && old->second.Hidden};
        break;
    case Result::AsBefore:
        break;
    case Result::OldUnderBackup:
        ASSERT_NE(old, before.end());
        expected.erase(target.Bytes);
        expected[BackupName(fake).Bytes] = old->second;
        break;
    }
    for (const auto& [name, file] : fake.Foreign) expected[name] = file;
    std::map<Text, File> disk = fake.Disk;
    for (const Text& name : fake.FailedDeletes)
        if (expected.count(name) == 0) disk.erase(name);
    EXPECT_EQ(disk, expected);
    EXPECT_EQ(fake.OpenFiles(), 0u);
}

Text AsciiUpper(Text text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Every name the run used is the target or one of its own making in the
// target's folder, in the target's form; none is the target's in another
// case, which names the same file on Windows.
void ExpectBesideTarget(const FakeFileCalls& fake, const FilePath& target, const Text& folder) {
    for (const FileCall& call : fake.Calls) {
        for (const FilePath& path : call.Paths) {
            SCOPED_TRACE(std::string(KindName(call.Kind)) + " " + Hex(path.Bytes));
            EXPECT_EQ(path.Form, target.Form);
            if (path.Bytes == target.Bytes) continue;
            EXPECT_NE(AsciiUpper(path.Bytes), AsciiUpper(target.Bytes)) << "the target's own name";
            ASSERT_EQ(path.Bytes.compare(0, folder.size(), folder), 0) << "not in the target's folder";
            EXPECT_EQ(path.Bytes.find_first_not_of("~0123456789ABCDEF", folder.size()), Text::npos);
        }
    }
}

enum class Error { None, Create, Write, CreateNamingOldContent };

struct ReplaceCase {
    const char* Shows;
    FilePath Target;
    Text Folder;
    bool TargetPresent;
    std::function<void(FakeFileCalls&)> Arrange;
    Result Outcome;
    Error Raises;
    std::vector<CallKind> Never;  // calls the run must not make
};

std::function<bool(const FileCall&)> FailsOn(CallKind kind) {
    return [kind](const FileCall& call) { return call.Kind == kind; };
}

std::function<bool(const FileCall&)> FailsOnEither(CallKind kind, CallKind other) {
    return [kind, other](const FileCall& call) { return call.Kind == kind || call.Kind == other; };
}

// After the call of that kind, another program makes a file at the target.
std::function<void(const FileCall&)> NewcomerAfter(CallKind kind, FakeFileCalls& fake, const FilePath& target) {
    return [kind, &fake, target](const FileCall& call) {
        if (call.Kind == kind) fake.PlaceForeign(target, {"newcomer", false});
    };
}

// clang-format off
const ReplaceCase ReplaceCases[] = {
    {"absent target: the page moved in", Target, "C:\\out\\", false, nullptr, Result::Written, Error::None,
     {CallKind::Replace, CallKind::Delete}},
    {"present target: replaced, keeping its attribute", Target, "C:\\out\\", true, nullptr, Result::Written,
     Error::None, {CallKind::MoveNew}},
    {"a folder ending in a 0x5C byte: the new names beside the target", SoTarget, "C:\\" SO "\\", true, nullptr,
     Result::Written, Error::None, {}},
    {"a UTF-8 target: the new names beside it, also in UTF-8", Utf8Target, "D:\\\xED\x95\x9C\\", true, nullptr,
     Result::Written, Error::None, {}},
    {"a one-letter target: no new file takes its name in capitals", "C:\\out\\a", "C:\\out\\", false,
     [](FakeFileCalls& fake) { fake.Seed = 0xA; }, Result::Written, Error::None, {}},
    {"a one-letter name without a folder: every byte of the name compared", "a", "", false,
     [](FakeFileCalls& fake) { fake.Seed = 0xA; }, Result::Written, Error::None, {}},
    {"a clash on the temporary's name: another name, the other file left alone", Target, "C:\\out\\", false,
     [](FakeFileCalls& fake) { fake.TakeNameAt(1); }, Result::Written, Error::None, {}},
    {"a clash on the backup's name: another name, the other file left alone", Target, "C:\\out\\", true,
     [](FakeFileCalls& fake) { fake.TakeNameAt(2); }, Result::Written, Error::None, {}},
    {"a name longer than the temporary's nine bytes", "C:\\out\\a-long-page-name.html", "C:\\out\\", true,
     nullptr, Result::Written, Error::None, {}},
    {"a name of double-byte characters, fewer units than bytes", "C:\\out\\\x83\x81\x83\x82.html", "C:\\out\\",
     true, nullptr, Result::Written, Error::None, {}},
    // The names' step is odd: a one-digit name runs through all sixteen
    // digits, not eight.
    {"a one-letter target whose first eight names are taken: the ninth digit", "C:\\out\\a", "C:\\out\\",
     false,
     [](FakeFileCalls& fake) {
         fake.Seed = 0;
         for (int n = 1; n <= 8; ++n) fake.TakeNameAt(n);
     },
     Result::Written, Error::None, {}},
    {"the first 63 names taken: the last one tried is written", Target, "C:\\out\\", false,
     [](FakeFileCalls& fake) {
         for (int n = 1; n <= 63; ++n) fake.TakeNameAt(n);
     },
     Result::Written, Error::None, {}},
    {"the first 64 names taken: the report, nothing written", Target, "C:\\out\\", false,
     [](FakeFileCalls& fake) {
         for (int n = 1; n <= 64; ++n) fake.TakeNameAt(n);
     },
     Result::AsBefore, Error::Create, {CallKind::Write, CallKind::MoveNew}},
    {"every name taken: the report, nothing written", Target, "C:\\out\\", true,
     [](FakeFileCalls& fake) { fake.TakeEveryName = true; }, Result::AsBefore, Error::Create,
     {CallKind::Write, CallKind::Replace, CallKind::MoveNew}},
    {"a file appearing after the presence check is not replaced", Target, "C:\\out\\", false,
     [](FakeFileCalls& fake) { fake.After = NewcomerAfter(CallKind::PresenceOf, fake, Target); }, Result::AsBefore,
     Error::Create, {}},
    {"an absent target whose presence is unknown: the report, nothing moved", Target, "C:\\out\\", false,
     [](FakeFileCalls& fake) { fake.Fails = FailsOn(CallKind::PresenceOf); }, Result::AsBefore, Error::Create,
     {CallKind::MoveNew, CallKind::Replace}},
    {"a present target whose presence is unknown: the report, nothing replaced", Target, "C:\\out\\", true,
     [](FakeFileCalls& fake) { fake.Fails = FailsOn(CallKind::PresenceOf); }, Result::AsBefore, Error::Create,
     {CallKind::MoveNew, CallKind::Replace}},
    {"Replace failing with the target unchanged", Target, "C:\\out\\", true,
     [](FakeFileCalls& fake) { fake.Fails = FailsOn(CallKind::Replace); }, Result::AsBefore, Error::Create, {}},
    {"Replace leaving the old file under the backup name: moved back", Target, "C:\\out\\", true,
     [](FakeFileCalls& fake) {
         fake.Fails = FailsOn(CallKind::Replace);
         fake.ReplaceFailure = Replacement::OldUnderBackup;
     },
     Result::AsBefore, Error::Create, {}},
    {"the old file under the backup name and the move back failing: the backup kept and named", Target, "C:\\out\\",
     true,
     [](FakeFileCalls& fake) {
         fake.Fails = FailsOnEither(CallKind::Replace, CallKind::MoveNew);
         fake.ReplaceFailure = Replacement::OldUnderBackup;
     },
     Result::OldUnderBackup, Error::CreateNamingOldContent, {}},
    {"a UTF-8 target's old file kept under its backup name", Utf8Target, "D:\\\xED\x95\x9C\\", true,
     [](FakeFileCalls& fake) {
         fake.Fails = FailsOnEither(CallKind::Replace, CallKind::MoveNew);
         fake.ReplaceFailure = Replacement::OldUnderBackup;
     },
     Result::OldUnderBackup, Error::CreateNamingOldContent, {}},
    {"a file taking the target's name before the move back: it stays, the backup is kept and named", Target,
     "C:\\out\\", true,
     [](FakeFileCalls& fake) {
         fake.Fails = FailsOn(CallKind::Replace);
         fake.ReplaceFailure = Replacement::OldUnderBackup;
         fake.After = NewcomerAfter(CallKind::Replace, fake, Target);
     },
     Result::OldUnderBackup, Error::CreateNamingOldContent, {}},
    {"a write failing part of the way: its file removed", Target, "C:\\out\\", true,
     [](FakeFileCalls& fake) { fake.Fails = FailsOn(CallKind::Write); }, Result::AsBefore, Error::Write,
     {CallKind::PresenceOf}},
    {"a failing flush: the page never put in place", Target, "C:\\out\\", false,
     [](FakeFileCalls& fake) { fake.Fails = FailsOn(CallKind::FlushAndClose); }, Result::AsBefore, Error::Write,
     {CallKind::PresenceOf}},
};
// clang-format on

TEST(WriteReplacing, Cases) {
    for (const auto& c : ReplaceCases) {
        SCOPED_TRACE(c.Shows);
        FakeFileCalls fake = Prepared(c.Target, c.TargetPresent);
        const std::map<Text, File> before = fake.Disk;
        if (c.Arrange) c.Arrange(fake);

        const Raised raised = WriteAndCatch(fake, c.Target);

        switch (c.Raises) {
        case Error::None:
            EXPECT_EQ(raised, Nothing);
            break;
        case Error::Create:
            EXPECT_EQ(raised, CreateError(c.Target));
            break;
        case Error::Write:
            EXPECT_EQ(raised, WriteError);
            break;
        case Error::CreateNamingOldContent:
            EXPECT_EQ(raised, OldContentError(c.Target, BackupName(fake)));
            break;
        }
        ExpectDisk(fake, before, c.Target, c.Outcome);
        ExpectBesideTarget(fake, c.Target, c.Folder);
        for (const FileCall& call : fake.Calls) {
            for (CallKind never : c.Never) {
                EXPECT_NE(call.Kind, never) << "call " << call.Number << " was " << KindName(never);
            }
        }
    }
}

// A target whose name begins with the first name made beside it
// ("~12345678" for "~12345678.html") does not clash with it: the names are
// compared whole, so that first name is the one created.
TEST(WriteReplacing, ANameThatBeginsTheTargetsIsNoClash) {
    const FilePath target = "C:\\out\\~12345678.html";
    FakeFileCalls fake = Prepared(target, false);
    fake.Seed = 0x12345678;
    EXPECT_EQ(WriteAndCatch(fake, target), Nothing);
    const auto created = std::find_if(fake.Calls.begin(), fake.Calls.end(),
                                      [](const FileCall& call) { return call.Kind == CallKind::CreateNew; });
    ASSERT_NE(created, fake.Calls.end());
    ASSERT_FALSE(created->Paths.empty());
    EXPECT_EQ(created->Paths.front().Bytes, "C:\\out\\~12345678");
}

// The protocol's two routes, and the two ways Replace fails.
struct Route {
    const char* Shows;
    bool TargetPresent;
    Replacement ReplaceFailure;
};

const Route Routes[] = {
    {"absent target", false, Replacement::Failed},
    {"present target, Replace failing plainly", true, Replacement::Failed},
    {"present target, Replace failing with the old file under the backup name", true, Replacement::OldUnderBackup},
};

// Each call of a successful run fails in turn, alone.
TEST(WriteReplacing, EachCallFailingInTurn) {
    for (const Route& route : Routes) {
        SCOPED_TRACE(route.Shows);
        FakeFileCalls clean = Prepared(Target, route.TargetPresent);
        ASSERT_EQ(WriteAndCatch(clean, Target), Nothing);
        ASSERT_GE(clean.Calls.size(), 7u);
        for (const FileCall& failing : clean.Calls) {
            SCOPED_TRACE("call " + std::to_string(failing.Number) + ", " + KindName(failing.Kind));
            FakeFileCalls fake = Prepared(Target, route.TargetPresent);
            const std::map<Text, File> before = fake.Disk;
            fake.ReplaceFailure = route.ReplaceFailure;
            fake.Fails = [n = failing.Number](const FileCall& call) { return call.Number == n; };

            const Raised raised = WriteAndCatch(fake, Target);

            ASSERT_GE(fake.Calls.size(), static_cast<std::size_t>(failing.Number));
            EXPECT_EQ(fake.Calls[static_cast<std::size_t>(failing.Number) - 1].Kind, failing.Kind);
            switch (failing.Kind) {
            case CallKind::Write:
            case CallKind::FlushAndClose:
                EXPECT_EQ(raised, WriteError);
                ExpectDisk(fake, before, Target, Result::AsBefore);
                break;
            case CallKind::Delete:
                // A run that succeeds deletes one file: the old content, once
                // the page has taken its place. Where that fails, it stays.
                EXPECT_EQ(raised, Nothing);
                ExpectDisk(fake, before, Target, Result::Written);
                ASSERT_EQ(fake.FailedDeletes.size(), 1u);
                EXPECT_EQ(fake.Disk[*fake.FailedDeletes.begin()], OldFile);
                break;
            default:
                EXPECT_EQ(raised, CreateError(Target));
                ExpectDisk(fake, before, Target, Result::AsBefore);
                break;
            }
        }
    }
}

// A system that stops answering part of the way: every call from the n-th
// on fails, the clean-up included. The old file is never lost: it stays at
// the target, or the report names where it is.
TEST(WriteReplacing, EveryCallFailingFromOneOn) {
    for (const Route& route : Routes) {
        SCOPED_TRACE(route.Shows);
        FakeFileCalls clean = Prepared(Target, route.TargetPresent);
        ASSERT_EQ(WriteAndCatch(clean, Target), Nothing);
        for (const FileCall& first : clean.Calls) {
            SCOPED_TRACE("from call " + std::to_string(first.Number) + ", " + KindName(first.Kind));
            FakeFileCalls fake = Prepared(Target, route.TargetPresent);
            fake.ReplaceFailure = route.ReplaceFailure;
            fake.Fails = [n = first.Number](const FileCall& call) { return call.Number >= n; };

            const Raised raised = WriteAndCatch(fake, Target);

            EXPECT_EQ(fake.OpenFiles(), 0u);
            const FilePath backup = BackupName(fake);
            Text kept;  // a name the old file may stay under
            if (raised == Nothing) {
                // Only the removal of the old content came too late to fail anything else.
                ASSERT_EQ(first.Kind, CallKind::Delete);
                EXPECT_EQ(fake.Disk[Target.Bytes].Content, NewPage);
            } else if (!backup.Bytes.empty() && raised == OldContentError(Target, backup)) {
                EXPECT_EQ(fake.Disk.count(Target.Bytes), 0u);
                EXPECT_EQ(fake.Disk[backup.Bytes], OldFile);
                kept = backup.Bytes;
            } else {
                EXPECT_TRUE(raised == CreateError(Target) || raised == WriteError) << testing::PrintToString(raised);
                if (route.TargetPresent) {
                    EXPECT_EQ(fake.Disk[Target.Bytes], OldFile);
                } else {
                    EXPECT_EQ(fake.Disk.count(Target.Bytes), 0u);
                }
            }
            for (const auto& [name, file] : fake.Disk) {
                if (name != Target.Bytes && name != kept) {
                    EXPECT_EQ(fake.FailedDeletes.count(name), 1u)
                        << Hex(name) << " left without an attempt to remove it";
                }
            }
        }
    }
}

}  // namespace
}  // namespace brhtml
