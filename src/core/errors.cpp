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

}  // namespace

Exception::Exception(const char* kindName, std::string message, const void* raisedAt)
    : kindName_(kindName), message_(std::move(message)), raisedAt_(raisedAt) {}

EFOpenError::EFOpenError(const std::string& fileName, const void* raisedAt)
    : Exception("EFOpenError", FileMessage("ファイル ", fileName, " は開けません"), raisedAt) {}

EFCreateError::EFCreateError(const std::string& fileName, const void* raisedAt)
    : Exception("EFCreateError", FileMessage("ファイル ", fileName, " を作成できません"), raisedAt) {}

EReadError::EReadError(const void* raisedAt) : Exception("EReadError", ReadErrorMessage, raisedAt) {}

EWriteError::EWriteError(const void* raisedAt) : Exception("EWriteError", WriteErrorMessage, raisedAt) {}

ERangeError::ERangeError(const void* raisedAt)
    : Exception("ERangeError", RangeErrorMessage, raisedAt) {}

EIntOverflow::EIntOverflow(const void* raisedAt)
    : Exception("EIntOverflow", IntOverflowMessage, raisedAt) {}

EOutOfMemory::EOutOfMemory(const void* raisedAt)
    : Exception("EOutOfMemory", OutOfMemoryMessage, raisedAt) {}

const char* EOutOfMemory::what() const noexcept { return OutOfMemoryMessage; }

__attribute__((noinline)) void RaiseException(const std::string& message) {
    throw Exception("Exception", message, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFOpenError(const std::string& fileName) {
    throw EFOpenError(fileName, BRHTML_CALLER_ADDRESS());
}

__attribute__((noinline)) void RaiseFCreateError(const std::string& fileName) {
    throw EFCreateError(fileName, BRHTML_CALLER_ADDRESS());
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
