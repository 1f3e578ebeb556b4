#include "app/error_report.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/messages.h"
#include "core/errors.h"

namespace brhtml {

ErrorDescription DescribeCurrentException() {
    try {
        throw;
    } catch (const Exception& e) {
        return {e.KindName(), e.Shown(), e.RaisedAt()};
    } catch (const std::bad_alloc&) {
        return {"EOutOfMemory", OutOfMemoryMessage, nullptr};
    } catch (const std::exception& e) {
        return {"Exception", e.what(), nullptr};
    } catch (...) {
        return {"Exception", UnknownErrorMessage, nullptr};
    }
}

namespace {

// Bytes of the character that begins at index i of a piece.
std::size_t CharacterLength(const TextPiece& piece, std::size_t i, const LeadByteSet& ansiLeadBytes) {
    const Text& bytes = piece.Bytes;
    if (piece.Form == TextForm::Utf8) {
        std::size_t length = 1;
        while (i + length < bytes.size() && (static_cast<unsigned char>(bytes[i + length]) & 0xC0) == 0x80 &&
               length < 4)
            ++length;
        return length;
    }
    static const LeadByteSet Own = LeadByteSet::Cp932();
    const LeadByteSet& leadBytes = piece.Form == TextForm::Own ? Own : ansiLeadBytes;
    return leadBytes.IsLead(bytes[i]) && i + 1 < bytes.size() ? 2 : 1;
}

// The text cut to at most maxBytes bytes, never in the middle of a character.
UserText CutAtCharacter(const UserText& text, std::size_t maxBytes, const LeadByteSet& ansiLeadBytes) {
    UserText cut;
    std::size_t left = maxBytes;
    for (const TextPiece& piece : text.Pieces()) {
        std::size_t kept = 0;
        for (std::size_t i = 0, length; i < piece.Bytes.size(); i += length) {
            length = CharacterLength(piece, i, ansiLeadBytes);
            if (i + length > left) break;
            kept = i + length;
        }
        cut.Add(piece.Bytes.substr(0, kept), piece.Form);
        if (kept < piece.Bytes.size()) break;
        left -= kept;
    }
    return cut;
}

}  // namespace

UserText FormatErrorReport(const ErrorDescription& error, const FilePath& moduleName, std::uint64_t offset,
                           const LeadByteSet& leadBytes) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));

    // Pieces joined as data: a "%" in a path or message stays as it is.
    UserText report(error.KindName);  // an ASCII class name
    report.Add(" がモジュール ", TextForm::Own);
    report.Add(moduleName.Bytes, moduleName.Form);
    report.Add(" の ", TextForm::Own);
    report.Add(hex, TextForm::Own);
    report.Add(" で発生しました。\r\n", TextForm::Own);
    report.Add(error.Message);
    const Text message = error.Message.Bytes();
    if (!message.empty() && message.back() != '.') report.Add(".", TextForm::Own);
    report.Add("\r\n", TextForm::Own);

    if (report.Bytes().size() > MaxErrorReportLength) return CutAtCharacter(report, MaxErrorReportLength, leadBytes);
    return report;
}

}  // namespace brhtml
