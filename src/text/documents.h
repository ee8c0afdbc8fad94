// The output formats in one table (name, extension, save dialog filter, setting number and writer), the document
// writers of saved and exported texts: plain text in Windows-1251 (TXT), RTF, and plain text in the DOS code page
// 866 (DOS); and the file-name rule of the editor's save button.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::text {

// Every output format, one value each; a row of kOutputFormats says what it is.
enum class DocumentFormat { Txt = 0, Rtf = 1, Dos = 2, Pdf, Xmltv };

// Lines of a text as a multi-line text control takes them: a line ends at CR LF, at a lone LF or at a lone
// CR; a break at the very end starts no further line. An empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF, the last one included.
std::string TxtDocument(const std::vector<std::string>& lines);
// An RTF document in the Windows-1251 code page, all text in MS Sans Serif 8 pt, one paragraph per line.
// Bytes 0x80-0xFF and control bytes are written as \'hh, a TAB as \tab, \ { } are escaped, and each blank
// after a blank as a Unicode space, so that readers keep runs of blanks as they are.
std::string RtfDocument(const std::vector<std::string>& lines);
// TxtDocument converted to code page 866; '?' for each character 866 lacks.
std::string DosDocument(const std::vector<std::string>& lines);

// What a format is written from. Only the text formats have their writer here: the print proof is painted by
// print/ (PdfProof over text/proof_layout.h), the XMLTV document is made of the table's channels (text/xmltv.h).
enum class FormatSource {
    Lines,    // the lines of the text or the table as saved: `write` of the row
    Proof,    // the print proof of the lines or the table
    Schedule, // the table's channels and broadcasts
};

using DocumentWriter = std::string (*)(const std::vector<std::string>& lines);

// A "FileFormat" value no format has: the setting never chooses that format.
inline constexpr int kNoSetting = -1;

struct OutputFormat {
    DocumentFormat format;
    std::string_view name;      // as orlamo-cli spells it: "write NAME", "export --format NAME"
    std::string_view extension; // given to a file name without it
    std::string_view filter;    // the save dialog's file type (UTF-8, as the dialog shows it)
    int setting;                // the "FileFormat" value that chooses it (the settings menu), or kNoSetting
    FormatSource source;
    DocumentWriter write; // the writer of a Lines format; nullptr for the others
    bool houseText;       // Windows-1251 text (a UTF-8 terminal gets it converted); else bytes as they are
};

// The output formats. Adding one: a DocumentFormat value, a row here and its writer. A row with a setting appears
// in the main window's settings menu ("в формате &NAME", named NAME1), the editor's save dialog (when it is the
// setting) and "export --format"; a Lines or Proof row in "write"; a row without a setting in the editor's save
// dialog after the setting's format. Settings are stored by users: a row keeps its number.
inline constexpr std::array<OutputFormat, 5> kOutputFormats = {{
    {DocumentFormat::Txt, "txt", ".txt", "Текст (*.txt)", 0, FormatSource::Lines, &TxtDocument, true},
    {DocumentFormat::Rtf, "rtf", ".rtf", "Документ RTF (*.rtf)", 1, FormatSource::Lines, &RtfDocument, false},
    {DocumentFormat::Dos, "dos", ".txt", "Текст DOS (*.txt)", 2, FormatSource::Lines, &DosDocument, false},
    {DocumentFormat::Pdf, "pdf", ".pdf", "Оттиск для печати PDF (*.pdf)", kNoSetting, FormatSource::Proof, nullptr,
     false},
    {DocumentFormat::Xmltv, "xmltv", ".xml", "XMLTV (*.xml)", kNoSetting, FormatSource::Schedule, nullptr, false},
}};

// The row of a format.
const OutputFormat& FormatRow(DocumentFormat format);
// The format of a setting value; a value no row has (only an edited setting has one) writes TXT.
DocumentFormat FormatOfSetting(int fileFormat);
// The row of that orlamo-cli name or that save dialog file type; nullptr when no row has it.
const OutputFormat* FormatNamed(std::string_view name);
const OutputFormat* FormatOfFilter(std::string_view filter);

// The document of a Lines format (TXT for another).
std::string WriteDocument(DocumentFormat format, const std::vector<std::string>& lines);

// The extension of the format's row: ".txt" for TXT and DOS, ".rtf" for RTF.
std::string_view ExtensionOf(DocumentFormat format);
// The save button's file name: the extension is appended unless it occurs in the name and its first
// occurrence ends the name. Case-sensitive, so "a.TXT" becomes "a.TXT.txt" and "a.txt.txt" gets another ".txt".
std::string SaveFileName(std::string_view fileName, DocumentFormat format);
// The same rule for any extension (".pdf" for the print proof).
std::string NameWithExtension(std::string_view fileName, std::string_view ext);

} // namespace orlamo::text
