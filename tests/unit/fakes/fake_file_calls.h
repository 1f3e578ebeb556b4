#pragma once
// The file calls of the replace protocol in memory: files by name, each with
// its content and one attribute; a record of every call; any call made to
// fail as the system fails it; and other programs at work between calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "app/file_replace.h"
#include "hex.h"

namespace brhtml::test {

enum class CallKind { CreateNew, Write, FlushAndClose, Close, PresenceOf, MoveNew, Replace, Delete };

inline const char* KindName(CallKind kind) {
    static const char* const Names[] = {"CreateNew",  "Write",   "FlushAndClose", "Close",
                                        "PresenceOf", "MoveNew", "Replace",       "Delete"};
    return Names[static_cast<int>(kind)];
}

struct FileCall {
    int Number;  // from 1, in the order made
    CallKind Kind;
    // The paths in the call's order; for a handle, the file it was opened on.
    std::vector<FilePath> Paths;
};

class FakeFileCalls final : public FileCalls {
public:
    struct File {
        Text Content;
        // An attribute of the file itself: Replace keeps the replaced
        // file's, a move carries the moved file's.
        bool Hidden = false;
        bool operator==(const File&) const = default;
    };

    Creation CreateNew(const FilePath& path, Handle& file) override {
        const Outcome call(*this, CallKind::CreateNew, {path});
        const bool taken = TakeEveryName || takenAt_.count(++creations_) != 0;
        if (taken && Disk.count(path.Bytes) == 0) PlaceForeign(path, {"another program's", false});
        if (call.Fails) return Creation::Failed;
        if (Disk.count(path.Bytes) != 0) return Creation::NameTaken;
        Disk[path.Bytes] = {};
        file = ++lastHandle_;
        open_[file] = path;
        return Creation::Created;
    }

    bool Write(Handle file, std::string_view bytes) override {
        const Outcome call(*this, CallKind::Write, {OpenPath(file)});
        File* written = OpenFile(file);
        if (written == nullptr) return false;
        // A failing write stops part of the way, as a full disk does.
        if (call.Fails) bytes = bytes.substr(0, bytes.size() / 2);
        written->Content += bytes;
        return !call.Fails;
    }

    // The handle is gone even when the call fails, as with CloseHandle.
    bool FlushAndClose(Handle file) override {
        const Outcome call(*this, CallKind::FlushAndClose, {OpenPath(file)});
        return CloseOpen(file) && !call.Fails;
    }

    bool Close(Handle file) noexcept override {
        const Outcome call(*this, CallKind::Close, {OpenPath(file)});
        return CloseOpen(file) && !call.Fails;
    }

    Presence PresenceOf(const FilePath& path) override {
        const Outcome call(*this, CallKind::PresenceOf, {path});
        if (call.Fails) return Presence::Unknown;
        return Disk.count(path.Bytes) != 0 ? Presence::Present : Presence::Absent;
    }

    bool MoveNew(const FilePath& from, const FilePath& to) override {
        const Outcome call(*this, CallKind::MoveNew, {from, to});
        if (call.Fails || IsOpen(from) || Disk.count(from.Bytes) == 0 || Disk.count(to.Bytes) != 0) return false;
        Disk[to.Bytes] = Disk[from.Bytes];
        Disk.erase(from.Bytes);
        return true;
    }

    Replacement Replace(const FilePath& replaced, const FilePath& replacement, const FilePath& backup) override {
        const Outcome call(*this, CallKind::Replace, {replaced, replacement, backup});
        if (IsOpen(replaced) || IsOpen(replacement) || IsOpen(backup) || Disk.count(replaced.Bytes) == 0 ||
            Disk.count(replacement.Bytes) == 0)
            return Replacement::Failed;
        const File old = Disk[replaced.Bytes];
        if (call.Fails) {
            if (ReplaceFailure != Replacement::OldUnderBackup) return Replacement::Failed;
            Disk[backup.Bytes] = old;
            Disk.erase(replaced.Bytes);
            return Replacement::OldUnderBackup;
        }
        Disk[replaced.Bytes] = {Disk[replacement.Bytes].Content, old.Hidden};
        Disk.erase(replacement.Bytes);
        Disk[backup.Bytes] = old;
        return Replacement::Done;
    }

    bool Delete(const FilePath& path) noexcept override {
        const Outcome call(*this, CallKind::Delete, {path});
        if (call.Fails) {
            FailedDeletes.insert(path.Bytes);
            return false;
        }
        // Windows refuses to delete a file open without delete sharing.
        if (IsOpen(path)) return false;
        return Disk.erase(path.Bytes) != 0;
    }

    std::uint32_t NameSeed() override { return Seed; }

    // A file another program makes, which the run must leave alone.
    void PlaceForeign(const FilePath& path, const File& file) {
        Disk[path.Bytes] = file;
        Foreign[path.Bytes] = file;
    }

    // The n-th CreateNew (from 1) finds its name just taken by another
    // program.
    void TakeNameAt(int n) { takenAt_.insert(n); }

    std::size_t OpenFiles() const { return open_.size(); }

    // By the bytes of their paths.
    std::map<Text, File> Disk;
    // Files other programs made during the run, as they made them.
    std::map<Text, File> Foreign;
    std::vector<FileCall> Calls;
    // The names whose deletion was made to fail.
    std::set<Text> FailedDeletes;
    // Which calls fail; none when empty.
    std::function<bool(const FileCall&)> Fails;
    // How a failing Replace fails.
    Replacement ReplaceFailure = Replacement::Failed;
    // Runs after each call, which has had its effect: other programs at
    // work between two calls.
    std::function<void(const FileCall&)> After;
    bool TakeEveryName = false;
    std::uint32_t Seed = 0x2468ACE0u;

private:
    // Records a call and tells whether it fails; runs After when the call
    // is over.
    struct Outcome {
        Outcome(FakeFileCalls& fake, CallKind kind, std::vector<FilePath> paths) : Fake(fake) {
            fake.Calls.push_back({static_cast<int>(fake.Calls.size()) + 1, kind, std::move(paths)});
            Fails = fake.Fails && fake.Fails(fake.Calls.back());
        }
        ~Outcome() {
            if (Fake.After) Fake.After(Fake.Calls.back());
        }
        Outcome(const Outcome&) = delete;
        Outcome& operator=(const Outcome&) = delete;

        FakeFileCalls& Fake;
        bool Fails = false;
    };

    FilePath OpenPath(Handle file) const {
        const auto it = open_.find(file);
        if (it == open_.end()) {
            ADD_FAILURE() << "a call on a handle that is not open";
            return FilePath();
        }
        return it->second;
    }

    File* OpenFile(Handle file) {
        const auto it = open_.find(file);
        if (it == open_.end()) return nullptr;
        const auto found = Disk.find(it->second.Bytes);
        return found == Disk.end() ? nullptr : &found->second;
    }

    bool CloseOpen(Handle file) { return open_.erase(file) != 0; }

    bool IsOpen(const FilePath& path) const {
        for (const auto& [handle, name] : open_)
            if (name.Bytes == path.Bytes) return true;
        return false;
    }

    std::map<Handle, FilePath> open_;
    std::set<int> takenAt_;
    int creations_ = 0;
    Handle lastHandle_ = 0;
};

inline void PrintTo(const FakeFileCalls::File& file, std::ostream* os) {
    *os << '"' << Hex(file.Content) << '"' << (file.Hidden ? " hidden" : "");
}

}  // namespace brhtml::test
