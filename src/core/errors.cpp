#include "core/errors.h"

#include <utility>

namespace brhtml {

namespace {

// The address the calling function returns to: inside the function that
// called the raise helper.
#define BRHTML_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))

std::string FileMessage(const char* before, const std::string& fileName, const char* after) {
    std::string message(before);
    message += fileName;  // the name is data, never a format
    message += after;
    return message;
}

constexpr char FileBefore[] = "ファイル ";
constexpr char OpenAfter[] = " は開けません";
constexpr char CreateAfter[] = " を作成できません";

}  // namespace

Exception::Exception(const char* kindName, std::string message, const void* raisedAt)
    : kindName_(kindName), message_(std::move(message)), raisedAt_(raisedAt) {}

EFileError::EFileError(const char* kindName, const char* before, const FilePath& file, const char* after,
                       const void* raisedAt)
    : Exception(kindName, FileMessage(before, file.Bytes, after), raisedAt),
      before_(before),
      file_(file),
      after_(after) {}

UserText EFileError::Shown() const {
    UserText shown(before_);
    shown.Add(file_.Bytes, file_.Form);
    shown.Add(after_, TextForm::Own);
    return shown;
}

EFOpenError::EFOpenError(const FilePath& file, const void* raisedAt)
    : EFileError("EFOpenError", FileBefore, file, OpenAfter, raisedAt) {}

EFCreateError::EFCreateError(const FilePath& file, const void* raisedAt)
    : EFileError("EFCreateError", FileBefore, file, CreateAfter, raisedAt) {}

EReadError::EReadError(const void* raisedAt) : Exception("EReadError", ReadErrorMessage, raisedAt) {}

EWriteError::EWriteError(const void* raisedAt) : Exception("EWriteError", WriteErrorMessage, raisedAt) {}

ERangeError::ERangeError(const void* raisedAt)
    : Exception("ERangeError", RangeErrorMessage, raisedAt) {}

EIntOverflow::EIntOverflow(const void* raisedAt)
    : Exception("EIntOverflow", IntOverflowMessage, raisedAt) {}

EOutOfMemory::EOutOfMemory(const void* raisedAt)
    : Exception("EOutOfMemory", OutOfMemoryMessage, raisedAt) {}

const char* EOutOfMemory::what() const noexcept { return OutOfMemoryMessage; }

__attribute__((noinline)) void RaiseError(const std::string& message) {
    throw Exception("Exception", message, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFOpenError(const FilePath& file) {
    throw EFOpenError(file, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFCreateError(const FilePath& file) {
    throw EFCreateError(file, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseReadError() {
    throw EReadError(BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseWriteError() {
    throw EWriteError(BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseRangeError() {
    throw ERangeError(BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseIntOverflow() {
    throw EIntOverflow(BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseOutOfMemory() {
    throw EOutOfMemory(BRHTML_CALLER_ADDRESS());
}

namespace {

// Operator new calls this when the heap refuses; the address recorded is in
// the allocator, the nearest point the handler can know.
__attribute__((noinline)) void OnAllocationFailure() {
    throw EOutOfMemory(BRHTML_CALLER_ADDRESS());
}

}  // namespace

void InstallOutOfMemoryHandler() { std::set_new_handler(OnAllocationFailure); }

}  // namespace brhtml
