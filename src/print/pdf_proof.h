// The print proof as a PDF document: A4 portrait, the pages of text/proof_layout (each with its number) painted with
// the toolkit's PDF writer. The font is Liberation Sans (Arial's metrics, as the editor's grid), or DejaVu Sans where
// it is missing; the glyphs used are embedded, so the Cyrillic prints on any machine.
#pragma once

#include "text/proof_layout.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::print {

// No font with Cyrillic letters is installed; the message is Windows-1251.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The PDF bytes of the proof; `title` (Windows-1251) is the document's title in its properties. Needs the
// toolkit's GUI application object; a process that has no application object gets one (offscreen, no display
// needed) for the length of the call.
std::string PdfProof(const std::vector<text::ProofLine>& lines, std::string_view title);

} // namespace orlamo::print
