// Reading a JSON text into the values of a document (value.h), event by
// event, without recursion and without a tree of the parser's own.
#pragma once

#include <cstddef>

#include "member_checks.h"
#include "model.h"

namespace zemodel {

// Objects and arrays nest at most this deep (the root is level 1). The file
// itself needs fewer than ten levels; the bound keeps the writer, which
// recurses, from overflowing the stack on a file nested without end.
constexpr std::size_t kMaxNesting = 512;

enum class ReadOutcome { Read, NotJson, Refused };

// Bytes that the text given to ReadValuesFast must have room for after its
// end (its capacity), for the fast reader's wide loads; without them the
// full reader alone reads it.
constexpr std::size_t kReadPadding = 64;

// Reads doc.source into doc.root. NotJson: the text is not JSON (*offset
// tells how far it was read); Refused: JSON nested deeper than kMaxNesting
// or with a member given twice in one object (the parsed model would keep
// only one of them), and *problem tells where. Every text is copied into
// the document's arena; the file text of one spelled with escapes too.
ReadOutcome ReadValues(Document& doc, Problem* problem, std::size_t* offset);
// The same for the texts project files hold, several times faster: true
// when the whole text was read into doc.root; otherwise what it made is of
// no use, and ReadValues reads the text into another document and decides.
// With `letGo`, the text read is given back to the system as the values
// are made (doc.sourceGone then tells that it is no longer whole).
// With `split` (SplitFor with ZE_LOAD_PIECE_BYTES), a large text is read
// on several threads, the reading thread among them (the values are those
// one thread makes).
using LoadSplit = PieceSplit;
bool ReadValuesFast(Document& doc, bool letGo, const LoadSplit& split = {});

// Reads another JSON text into values of the document; null when it is not
// JSON or is refused.
Value* ReadMoreValues(Document& doc, std::string_view text);

}  // namespace zemodel
