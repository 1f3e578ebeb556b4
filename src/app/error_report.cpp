/*
 * Turns a failure into the text shown to the user, in two steps that meet in ErrorDescription. A
 * C++ exception or a processor fault code is first reduced to a kind name, a message and an
 * address. The formatter then joins these with a module name and an offset, both supplied by the
 * caller, and limits the length.
 */
#include "app/error_report.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/messages.h"
#include "core/errors.h"
#include "core/path_scan.h"
#include "core/unicode.h"

namespace brhtml {

ErrorDescription DescribeCurrentException() {
    try {
        // Rethrowing lets the handlers below sort the error by type; with no exception in flight,
        // this ends the process through std::terminate.
        throw;
    } catch (const Exception& e) {
        return {e.KindName(), e.Shown(), e.RaisedAt()};
    } catch (const std::bad_alloc&) {
        // Stands before std::exception, its base class, which would otherwise catch it first.
        return {"EOutOfMemory", OutOfMemoryMessage, nullptr};
    } catch (const std::exception& e) {
        return {"Exception", e.what(), nullptr};
    } catch (...) {
        return {"Exception", UnknownErrorMessage, nullptr};
    }
}

ErrorDescription DescribeFault(std::uint32_t code, const void* at) {
    switch (code) {
    case FaultAccessViolation:
        return {"EAccessViolation", AccessViolationMessage, at};
    case FaultStackOverflow:
        return {"EStackOverflow", StackOverflowMessage, at};
    case FaultInPageError:
        // A file read through a view whose medium failed.
        return {"EReadError", ReadErrorMessage, at};
    case FaultIntegerDivideByZero:
        return {"EDivByZero", DivideByZeroMessage, at};
    default: {
        char hex[16];
        // Eight digits at most, so 0xC000001D gives " (C000001D)", 11 characters and a NUL.
        std::snprintf(hex, sizeof hex, " (%08lX)", static_cast<unsigned long>(code));
        return {"EExternalException", UserText(Text(ProcessorFaultMessage) + hex), at};
    }
    }
}

namespace {

// The text cut to at most maxBytes bytes, each piece counted in its own
// form, never in the middle of a character.
UserText CutAtCharacter(const UserText& text, std::size_t maxBytes, const LeadByteSet& ansiLeadBytes) {
    UserText cut;
    std::size_t left = maxBytes;
    for (const TextPiece& piece : text.Pieces()) {
        const Text kept = piece.Form == TextForm::Utf8
                              ? CutUtf8AtCharacter(piece.Bytes, left)
                              : CutAtCharacter(piece.Bytes, left, piece.LeadBytes(ansiLeadBytes));
        cut.Add(kept, piece.Form);
        // Stops at the first shortened piece: with 5 bytes left, three double-byte characters keep
        // 4, and a following "." would otherwise fill the last byte after a gap.
        if (kept.size() < piece.Bytes.size()) break;
        left -= kept.size();
    }
    return cut;
}

}  // namespace

UserText FormatErrorReport(const ErrorDescription& error, const FilePath& moduleName, std::uint64_t offset,
                           const LeadByteSet& leadBytes) {
    // Room for the 16 digits of a full 64-bit offset and the NUL.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));

    // Pieces joined as data: a "%" in a path or message stays as it is.
    UserText report(error.KindName);  // an ASCII class name
    report.Add(ReportAtModule, TextForm::Own);
    report.Add(moduleName.Bytes, moduleName.Form);
    report.Add(ReportAtOffset, TextForm::Own);
    report.Add(hex, TextForm::Own);
    report.Add(ReportHappened, TextForm::Own);
    report.Add(error.Message);
    const Text message = error.Message.Bytes();
    // Testing the last byte is enough: "." is never a trail byte in UTF-8 or code page 932.
    if (!message.empty() && message.back() != '.') report.Add(".", TextForm::Own);
    report.Add("\r\n", TextForm::Own);

    // The cut takes from the end, so the closing CR LF and the message's tail go first.
    if (report.Bytes().size() > MaxErrorReportLength) return CutAtCharacter(report, MaxErrorReportLength, leadBytes);
    return report;
}

}  // namespace brhtml
