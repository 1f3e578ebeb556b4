#pragma once
// Clipboard mode: the text on the clipboard becomes HTML in place, or the
// source of a copied HTML fragment replaces it.

#include "app/platform.h"
#include "core/lead_bytes.h"

namespace brhtml {

void RunClipboardMode(Platform& platform, const LeadByteSet& leadBytes);

}  // namespace brhtml
