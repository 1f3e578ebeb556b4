#include "core/encoded_text.h"

namespace brhtml {

const LeadByteSet& LeadBytesOfForm(TextForm form, const LeadByteSet& ansiLeadBytes) {
    static const LeadByteSet none;
    static const LeadByteSet own = LeadByteSet::Cp932();
    switch (form) {
    case TextForm::Utf8:
        return none;
    case TextForm::Own:
        return own;
    case TextForm::Ansi:
        break;
    }
    return ansiLeadBytes;
}

}  // namespace brhtml
