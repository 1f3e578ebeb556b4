#pragma once
// Writing a file so that a failure never costs the file it replaces: the
// protocol over the raw file calls, which the Win32 layer makes one to one
// and the unit tests fake, failing any of them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/lead_bytes.h"
#include "core/user_text.h"

namespace brhtml {

// The file calls the protocol is made of. None raises: each says how it
// went, and the protocol decides what that means.
class FileCalls {
public:
    // A file CreateNew opened.
    using Handle = std::uintptr_t;

    enum class Creation : std::uint8_t { Created, NameTaken, Failed };
    enum class Presence : std::uint8_t { Absent, Present, Unknown };
    enum class Replacement : std::uint8_t {
        Done,
        Failed,          // the file to replace is unchanged under its name
        OldUnderBackup,  // the file to replace now stands under the backup name, the new one did not come
    };

    virtual ~FileCalls() = default;
    // Makes path a new, empty file open for writing, unshared; NameTaken
    // when something of that name exists.
    virtual Creation CreateNew(const FilePath& path, Handle& file) = 0;
    // Appends all the bytes; false when not all were written.
    virtual bool Write(Handle file, std::string_view bytes) = 0;
    // Flushes the file to the disk and closes it; false when either failed.
    // The handle is gone either way.
    virtual bool FlushAndClose(Handle file) = 0;
    // False when closing failed; the handle is gone either way. Never
    // raises: a destructor calls it, also while an error unwinds.
    virtual bool Close(Handle file) noexcept = 0;
    // Unknown when the system could not tell, which is not absence.
    virtual Presence PresenceOf(const FilePath& path) = 0;
    // Gives from the name to; false, and nothing moved, when to exists. It
    // never replaces a file.
    virtual bool MoveNew(const FilePath& from, const FilePath& to) = 0;
    // Puts replacement in place of replaced, which keeps its attributes and
    // ACL, with the old content going to the existing file backup.
    virtual Replacement Replace(const FilePath& replaced, const FilePath& replacement, const FilePath& backup) = 0;
    // Never raises, as Close.
    virtual bool Delete(const FilePath& path) noexcept = 0;
    // A number to make names from; another each run.
    virtual std::uint32_t NameSeed() = 0;
};

// Writes the pieces, one after the other, as the whole new content of the
// file at path, through a new file beside it that takes path's place only
// once complete. On any failure path stays as it was (or absent), and no
// name this made is left that the system lets it remove, but for one: an old
// content that could not be moved back stays under its backup name, which
// the error then names. EFCreateError with path when it cannot be written
// there, EWriteError when a write fails. ansiLeadBytes: those of the ANSI
// code page, for a path in it.
void WriteReplacing(FileCalls& calls, const FilePath& path, const std::vector<std::string_view>& pieces,
                    const LeadByteSet& ansiLeadBytes);

}  // namespace brhtml
