// The document writers of saved and exported texts: plain text in Windows-1251 (TXT), RTF, and plain text in
// the DOS code page 866 (DOS); and the file-name rule of the editor's save button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlamo::text {

// The save format setting: 0 TXT, 1 RTF, 2 DOS.
enum class DocumentFormat { Txt = 0, Rtf = 1, Dos = 2 };
// The format of a setting value; a value outside 0-2 (only an edited setting has one) writes TXT.
DocumentFormat FormatOfSetting(int fileFormat);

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
std::string WriteDocument(DocumentFormat format, const std::vector<std::string>& lines);

// ".txt" for TXT and DOS, ".rtf" for RTF.
std::string_view ExtensionOf(DocumentFormat format);
// The save button's file name: the extension is appended unless it occurs in the name and its first
// occurrence ends the name. Case-sensitive, so "a.TXT" becomes "a.TXT.txt" and "a.txt.txt" gets another ".txt".
std::string SaveFileName(std::string_view fileName, DocumentFormat format);
// The same rule for any extension (".pdf" for the print proof).
std::string NameWithExtension(std::string_view fileName, std::string_view ext);

} // namespace orlamo::text
