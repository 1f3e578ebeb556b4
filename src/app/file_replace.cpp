#include "app/file_replace.h"

#include <utility>

#include "core/errors.h"
#include "core/path_scan.h"

namespace brhtml {

namespace {

using Handle = FileCalls::Handle;

// Names tried for one file before giving up: a folder where that many are
// taken is not one we can write to.
constexpr int CreateAttempts = 64;

bool SameIgnoringAsciiCase(const Text& a, const Text& b) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Names for new files beside a path, another one each time. Of our own
// making: GetTempFileName refuses folders longer than 246 characters, and
// the page must be able to go wherever the dialog allowed.
class NamesBeside {
public:
    NamesBeside(const FilePath& path, std::uint32_t seed, const LeadByteSet& ansiLeadBytes)
        : path_(path), ansiLeadBytes_(ansiLeadBytes), next_(seed) {}

    FilePath Next() {
        FilePath name;
        // A name that differs from the path in case only is the path's own
        // file ("A" for "a"): taking it for an absent target would make the
        // temporary file the target. The step is odd, so the last hex digit
        // runs through all sixteen and a one-letter name finds another.
        do {
            name = TemporaryPathBeside(path_, next_, ansiLeadBytes_);
            // Spreads the names over the whole range, so that a run that
            // starts near another's seed does not walk into its names.
            next_ += 0x9E3779B1u;
        } while (SameIgnoringAsciiCase(name.Bytes, path_.Bytes));
        return name;
    }

private:
    const FilePath& path_;
    LeadByteSet ansiLeadBytes_;
    std::uint32_t next_;
};

// A file this run made beside the target: closed if still open and removed
// when it goes out of scope, unless its name was given up.
class MadeFile {
public:
    explicit MadeFile(FileCalls& calls) : calls_(calls) {}
    ~MadeFile() {
        if (open_) calls_.Close(file_);
        if (!name_.Bytes.empty()) calls_.Delete(name_);
    }
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;

    // Makes a new, open file under the next name not taken; false when none
    // could be made.
    bool Make(NamesBeside& names) {
        for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
            // Named before the file exists: once it does, nothing can fail
            // before this object knows it.
            FilePath name = names.Next();
            Handle file = 0;
            switch (calls_.CreateNew(name, file)) {
            case FileCalls::Creation::Created:
                name_ = std::move(name);
                file_ = file;
                open_ = true;
                return true;
            case FileCalls::Creation::NameTaken:
                continue;
            case FileCalls::Creation::Failed:
                return false;
            }
        }
        return false;
    }

    const FilePath& Name() const { return name_; }
    Handle File() const { return file_; }
    bool FlushAndClose() {
        open_ = false;
        return calls_.FlushAndClose(file_);
    }
    bool Close() {
        open_ = false;
        return calls_.Close(file_);
    }
    // The name, which is no longer this file's to remove. Nothing here can
    // fail, so a name given up is never removed by mistake.
    FilePath GiveUpName() noexcept {
        FilePath name = std::move(name_);
        name_.Bytes.clear();
        return name;
    }

private:
    FileCalls& calls_;
    FilePath name_;
    Handle file_ = 0;
    bool open_ = false;
};

// Puts the complete, closed file temporary in path's place, which holds a
// file. ReplaceFile keeps that file's attributes, ACL, streams and creation
// time; its old content goes to a backup name reserved beside it, so that a
// failure on the way leaves it somewhere we know.
void ReplaceExisting(FileCalls& calls, MadeFile& temporary, const FilePath& path, NamesBeside& names) {
    MadeFile backup(calls);
    if (!backup.Make(names) || !backup.Close()) RaiseFCreateError(path);
    switch (calls.Replace(path, temporary.Name(), backup.Name())) {
    case FileCalls::Replacement::Done:
        // The new file took the target's name; the old content, now under
        // the backup's, goes with it.
        temporary.GiveUpName();
        return;
    case FileCalls::Replacement::Failed:
        RaiseFCreateError(path);
    case FileCalls::Replacement::OldUnderBackup:
        break;
    }
    // The old file left its name and the new one did not come. Moved back
    // without replacing: a file that took the name meanwhile is not ours.
    // If it cannot go back, the backup is the only copy and stays.
    const FilePath oldContent = backup.GiveUpName();
    if (!calls.MoveNew(oldContent, path)) RaiseFCreateError(path, oldContent);
    RaiseFCreateError(path);
}

}  // namespace

void WriteReplacing(FileCalls& calls, const FilePath& path, const std::vector<std::string_view>& pieces,
                    const LeadByteSet& ansiLeadBytes) {
    NamesBeside names(path, calls.NameSeed(), ansiLeadBytes);
    MadeFile temporary(calls);
    if (!temporary.Make(names)) RaiseFCreateError(path);
    for (std::string_view piece : pieces)
        if (!calls.Write(temporary.File(), piece)) RaiseWriteError();
    if (!temporary.FlushAndClose()) RaiseWriteError();

    switch (calls.PresenceOf(path)) {
    case FileCalls::Presence::Present:
        ReplaceExisting(calls, temporary, path, names);
        return;
    case FileCalls::Presence::Absent:
        // The move fails on a file that appeared after the dialog asked
        // about replacing: the user never agreed to lose that one.
        if (!calls.MoveNew(temporary.Name(), path)) RaiseFCreateError(path);
        temporary.GiveUpName();
        return;
    case FileCalls::Presence::Unknown:
        // Neither route is safe without knowing which one applies.
        break;
    }
    RaiseFCreateError(path);
}

}  // namespace brhtml
