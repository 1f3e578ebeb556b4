#pragma once
// The default error report that ends a failed run.

#include <cstdint>

#include "core/lead_bytes.h"
#include "core/text.h"
#include "core/user_text.h"

namespace brhtml {

// What the report says of an error.
struct ErrorDescription {
    Text KindName;
    UserText Message;
    const void* RaisedAt = nullptr;
};

// The error being handled; to be called inside a catch block. Errors of
// other origins than ours are described as Exception (or EOutOfMemory).
ErrorDescription DescribeCurrentException();

// The system's codes of the processor faults the report names.
inline constexpr std::uint32_t FaultAccessViolation = 0xC0000005;
inline constexpr std::uint32_t FaultInPageError = 0xC0000006;
inline constexpr std::uint32_t FaultIntegerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t FaultStackOverflow = 0xC00000FD;

// What the report says of a processor fault with the system's exception
// code, raised at the address.
ErrorDescription DescribeFault(std::uint32_t code, const void* at);

// "<kind> がモジュール <module> の <offset> で発生しました。" CR LF
// "<message>" and "." unless the message is empty or ends in ".", CR LF; the
// offset in at least eight upper-case hex digits; cut to at most 1023 bytes,
// counted in each piece's own form, never in the middle of a character.
// leadBytes: those of the ANSI code page.
UserText FormatErrorReport(const ErrorDescription& error, const FilePath& moduleName, std::uint64_t offset,
                           const LeadByteSet& leadBytes);

inline constexpr std::size_t MaxErrorReportLength = 1023;

}  // namespace brhtml
