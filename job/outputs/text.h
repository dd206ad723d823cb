// Texts from the project as the job's pages and workbooks write them: valid
// UTF-8 always (a byte that is not is shown as U+FFFD), escaped for where
// they go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zejob {

// The text with every byte that is not part of a UTF-8 character replaced
// by U+FFFD.
std::string AsUtf8(std::string_view text);

// Whether the text is valid UTF-8 already (AsUtf8 would give it back as it is).
bool IsUtf8(std::string_view text);

// The text as HTML character data or attribute value: & < > " ' escaped,
// control characters other than tab and line ends shown as U+FFFD.
void PutHtml(std::string& out, std::string_view text);

// The text as XML character data in a workbook's cell: & < > escaped; tab
// and line feed as they are; a carriage return as a character reference (so
// that no reader turns it into a line feed); the other control characters,
// and U+FFFE and U+FFFF, which XML cannot hold, as the workbook's own
// escapes "_x0001_" (a spreadsheet shows the character again), and a "_"
// that would start such an escape as "_x005F_".
void PutXmlText(std::string& out, std::string_view text);

// The most bytes PutJsonString writes for a text of `size` bytes.
constexpr std::size_t JsonStringRoom(std::size_t size) { return 6 * size + 2; }

// The text as a JSON string in double quotes that may stand inside an HTML
// script element (< > & are written as \u escapes), written at `out`, which
// has room for JsonStringRoom(text.size()) bytes; gives the end of what it
// wrote.
char* PutJsonString(char* out, std::string_view text);

}  // namespace zejob
