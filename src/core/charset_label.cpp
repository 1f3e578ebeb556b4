#include "core/charset_label.h"

namespace brhtml {

const char* CharsetLabel(unsigned codePage) {
    // clang-format off
    switch (codePage) {
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "EUC-KR";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 65001: return Utf8Label;
    // Any unlisted number, 0 included, ends here, so test the result before building a string from
    // it.
    default: return nullptr;
    }
    // clang-format on
}

}  // namespace brhtml
