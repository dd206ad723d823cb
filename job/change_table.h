// The change table of a job: scale.csv (RFC 4180, a header line, CRLF line
// ends; a text a spreadsheet would take for a formula written after a ') or,
// as JSON lines, one JSON object a line.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch_handoff.h"
#include "changes.h"
#include "row_block.h"

namespace zecli {

enum class ChangesFormat { Csv, Json };

// Appends `field` to `out` as a field of a CSV line (RFC 4180): in double
// quotes when it holds a comma, a quote or a line end, and when it starts or
// ends with a blank, which some readers trim. A text a spreadsheet would
// take for a formula is written after a ' (as a spreadsheet itself marks a
// text), in quotes.
void PutCsvField(std::string& out, std::string_view field);

// Puts rows as lines of scale.csv (CRLF at the end) onto a text.
class CsvLines {
 public:
  void Put(std::string& out, const zejob::DecisionView& row);

 private:
  // A field of the last row (its area, its object) and the field as written.
  struct Repeat {
    std::string text, written;
  };
  static std::string_view Repeated(std::string_view field, Repeat& last);

  Repeat m_area, m_object;
};

// Writes rows to a file as they come, through a buffer of its own. The
// rows are kept in batches on the caller's thread (their texts copied once)
// and made into lines and written on a thread of the writer's own, some
// 64 KB at a time and in the order given, so that the caller (the relay's
// thread, or the module's pass) neither makes the lines nor waits on the
// file; where no such thread can be had (one CPU, or none can be started)
// they are made and written on the caller's.
class ChangeTableWriter {
 public:
  ChangeTableWriter(const std::filesystem::path& file, ChangesFormat format);
  ~ChangeTableWriter();
  ChangeTableWriter(const ChangeTableWriter&) = delete;
  ChangeTableWriter& operator=(const ChangeTableWriter&) = delete;

  void Write(const ChangeRow& row);
  // Writes what is left and closes the file. False with the fault (naming
  // the file) when it could not be written.
  bool Close(std::string* fault);

 private:
  // Rows kept for the thread; they keep their room from batch to batch.
  struct Batch {
    RowBlock rows;
    bool empty() const { return rows.empty(); }
    void clear() { rows.clear(); }
  };

  // The row's line onto the lines not yet written; false where there is no
  // room for it.
  bool Put(const zejob::DecisionView& row);
  void Flush();
  void Take(const Batch& batch);
  void Stop();

  std::filesystem::path m_file;
  ChangesFormat m_format;
  std::FILE* m_out = nullptr;
  // The state below is the caller's until the thread starts, then the
  // thread's until Stop.
  bool m_failed = false;
  int m_error = 0;       // why it failed (errno), when known
  std::string m_buffer;  // the lines not yet written
  CsvLines m_lines;
  bool m_noRoom = false;  // the caller's: no room for a row or a line

  BatchHandoff<Batch> m_handoff;  // last: its thread uses the rest
};

}  // namespace zecli
