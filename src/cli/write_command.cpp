// The document writers from the command line: TXT, RTF and DOS text, and the PDF proof painted by the toolkit.
#include "cli/write_command.h"

#include "cli/args.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "print/pdf_proof.h"
#include "text/documents.h"
#include "text/proof_layout.h"

#include <map>
#include <stdexcept>

namespace orlamo::cli {

std::string CmdWrite(Context& ctx) {
    Args args(ctx.words, {}, {});
    args.ExpectPositional(1, ctx.usage);
    if (args.Positional()[0] == "pdf") {
        ctx.rawOutput = true;
        try {
            return print::PdfProof(text::ProofOfLines(text::SplitLines(ctx.input), platform::DefaultDayNames()), {});
        } catch (const print::PdfError& e) {
            throw std::runtime_error(cp1251::ToUtf8(e.what())); // the terminal reads UTF-8
        }
    }
    static const std::map<std::string, text::DocumentFormat> formats = {
        {"txt", text::DocumentFormat::Txt}, {"rtf", text::DocumentFormat::Rtf}, {"dos", text::DocumentFormat::Dos}};
    auto it = formats.find(args.Positional()[0]);
    if (it == formats.end()) throw UsageError("unknown document format '" + args.Positional()[0] + "'");
    ctx.rawOutput = it->second != text::DocumentFormat::Txt;
    return text::WriteDocument(it->second, text::SplitLines(ctx.input));
}

} // namespace orlamo::cli
