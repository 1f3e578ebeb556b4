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
        return {e.KindName(), e.Message(), e.RaisedAt()};
    } catch (const std::bad_alloc&) {
        return {"EOutOfMemory", OutOfMemoryMessage, nullptr};
    } catch (const std::exception& e) {
        return {"Exception", e.what(), nullptr};
    } catch (...) {
        return {"Exception", UnknownErrorMessage, nullptr};
    }
}

Text FormatErrorReport(const ErrorDescription& error, const Text& moduleName, std::uint64_t offset,
                       const LeadByteSet& leadBytes) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));

    // Pieces joined as data: a "%" in a path or message stays as it is.
    Text report = error.KindName;
    report += " がモジュール ";
    report += moduleName;
    report += " の ";
    report += hex;
    report += " で発生しました。\r\n";
    report += error.Message;
    if (!error.Message.empty() && error.Message.back() != '.') report += '.';
    report += "\r\n";

    if (report.size() > MaxErrorReportLength) {
        std::size_t cut = 0;
        for (std::size_t i = 0; i < MaxErrorReportLength;) {
            const std::size_t length = leadBytes.IsLead(report[i]) ? 2 : 1;
            if (i + length > MaxErrorReportLength) break;
            i += length;
            cut = i;
        }
        report.resize(cut);
    }
    return report;
}

}  // namespace brhtml
