/*
 * Selects a lead-byte set by the text's form.
 */
#include "core/encoded_text.h"

namespace brhtml {

const LeadByteSet& EncodedText::LeadBytes(const LeadByteSet& ansiLeadBytes) const {
    // Static because references to them are returned; an Ansi result lives only as long as the
    // argument.
    static const LeadByteSet none;
    static const LeadByteSet own = LeadByteSet::Cp932();
    switch (Form) {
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
