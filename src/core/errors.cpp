/*
 * Builds the exceptions, each holding a kind name, a message and a code address, and defines the
 * functions that throw them. A raise helper reads the address it will return to and hands it to a
 * constructor, which passes it down to Exception with a fixed text or one joined by FileMessage.
 * Failed allocations take another way: once InstallOutOfMemoryHandler has run, operator new itself
 * calls a function that throws.
 */
#include "core/errors.h"

#include <utility>

namespace brhtml {

namespace {

// The address the calling function returns to: inside the function that
// called the raise helper.
#define BRHTML_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))

// The spaces around the name belong to these pieces; FileMessage adds none itself.
constexpr char FileBefore[] = "ファイル ";
constexpr char OpenAfter[] = " は開けません";
constexpr char CreateAfter[] = " を作成できません";
// Begins with the full stop of the sentence before it, so CreateAfter alone ends without one.
constexpr char OldContentBefore[] = "。元の内容は ";
constexpr char OldContentAfter[] = " に残っています";

// The names are data, never a format.
UserText FileMessage(const char* before, const FilePath& file, const char* after) {
    UserText shown(before);
    shown.Add(file.Bytes, file.Form);
    shown.Add(after, TextForm::Own);
    return shown;
}

}  // namespace

// Only the pointer kindName is kept, so the name must outlive the exception; the kinds here pass
// string literals.
Exception::Exception(const char* kindName, std::string message, const void* raisedAt)
    : kindName_(kindName), message_(std::move(message)), raisedAt_(raisedAt) {}

// The base is initialized before shown_, so Bytes() is read while shown still has its text, and
// only then is shown moved from.
EFileError::EFileError(const char* kindName, UserText shown, const void* raisedAt)
    : Exception(kindName, shown.Bytes(), raisedAt), shown_(std::move(shown)) {}

EFOpenError::EFOpenError(const FilePath& file, const void* raisedAt)
    : EFileError("EFOpenError", FileMessage(FileBefore, file, OpenAfter), raisedAt) {}

EFCreateError::EFCreateError(const FilePath& file, const void* raisedAt)
    : EFileError("EFCreateError", FileMessage(FileBefore, file, CreateAfter), raisedAt) {}

EFCreateError::EFCreateError(const FilePath& file, const FilePath& oldContent, const void* raisedAt)
    : EFileError(
          "EFCreateError",
          FileMessage(FileBefore, file, CreateAfter).Add(FileMessage(OldContentBefore, oldContent, OldContentAfter)),
          raisedAt) {}

EReadError::EReadError(const void* raisedAt) : Exception("EReadError", ReadErrorMessage, raisedAt) {}

EWriteError::EWriteError(const void* raisedAt) : Exception("EWriteError", WriteErrorMessage, raisedAt) {}

ERangeError::ERangeError(const void* raisedAt) : Exception("ERangeError", RangeErrorMessage, raisedAt) {}

EIntOverflow::EIntOverflow(const void* raisedAt) : Exception("EIntOverflow", IntOverflowMessage, raisedAt) {}

EOutOfMemory::EOutOfMemory(const void* raisedAt) : Exception("EOutOfMemory", OutOfMemoryMessage, raisedAt) {}

const char* EOutOfMemory::what() const noexcept { return OutOfMemoryMessage; }

// Inlined, this would record the return address of the function it was merged into, one call too
// far out; hence noinline on each helper.
__attribute__((noinline)) void RaiseError(const std::string& message) {
    throw Exception("Exception", message, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFOpenError(const FilePath& file) {
    throw EFOpenError(file, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFCreateError(const FilePath& file) {
    throw EFCreateError(file, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFCreateError(const FilePath& file, const FilePath& oldContent) {
    throw EFCreateError(file, oldContent, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseReadError() { throw EReadError(BRHTML_CALLER_ADDRESS()); }

__attribute__((noinline)) void RaiseWriteError() { throw EWriteError(BRHTML_CALLER_ADDRESS()); }

__attribute__((noinline)) void RaiseRangeError() { throw ERangeError(BRHTML_CALLER_ADDRESS()); }

__attribute__((noinline)) void RaiseIntOverflow() { throw EIntOverflow(BRHTML_CALLER_ADDRESS()); }

__attribute__((noinline)) void RaiseOutOfMemory() { throw EOutOfMemory(BRHTML_CALLER_ADDRESS()); }

namespace {

// Operator new calls this when the heap refuses; the address recorded is in
// the allocator, the nearest point the handler can know.
__attribute__((noinline)) void OnAllocationFailure() { throw EOutOfMemory(BRHTML_CALLER_ADDRESS()); }

}  // namespace

// The handler must not return normally, or operator new would try the allocation again; its throw
// ends that loop.
void InstallOutOfMemoryHandler() { std::set_new_handler(OnAllocationFailure); }

}  // namespace brhtml
