// The document writers from the command line: TXT, RTF and DOS text, and the PDF proof painted by the toolkit.
#include "cli/write_command.h"

#include "cli/args.h"
#include "cli/format_names.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "print/pdf_proof.h"
#include "text/documents.h"
#include "text/proof_layout.h"

#include <stdexcept>

namespace orlamo::cli {

std::string CmdWrite(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, ctx.usage);
    const text::OutputFormat* format = text::FormatNamed(args.Positional()[0]);
    if (!format || !WrittenByWrite(*format)) throw UsageError("unknown document format '" + args.Positional()[0] + "'");
    ctx.rawOutput = !format->houseText;
    if (format->source == text::FormatSource::Proof) {
        try {
            return print::PdfProof(text::ProofOfLines(text::SplitLines(ctx.input), platform::DefaultDayNames()), {});
        } catch (const print::PdfError& e) {
            throw std::runtime_error(cp1251::ToUtf8(e.what())); // the terminal reads UTF-8
        }
    }
    return format->write(text::SplitLines(ctx.input));
}

} // namespace orlamo::cli
