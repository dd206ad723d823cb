// The job as a workbook (--xlsx): sheets Summary (the area table and the
// cost totals), Changes (every row of the change table, numbers as numbers,
// the header frozen, an autofilter, held rows coloured), Held, Not reached
// and Run (the run record). Texts are always written as texts, never as
// formulas, whatever they start with.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "job.h"

namespace zejob {

class WorkbookWriter {
 public:
  // A sheet holds this many rows, its header included; the rows beyond go
  // on to sheets "Changes 2", "Changes 3", ... after the others.
  static constexpr std::size_t kSheetRows = 1048576;

  // The sheets' text is compressed in pieces of this many rows, on threads
  // beside the one that adds the rows, while the rows come.
  static constexpr std::size_t kPieceRows = 4096;

  explicit WorkbookWriter(const std::filesystem::path& file, std::size_t rowsPerSheet = kSheetRows,
                          std::size_t pieceRows = kPieceRows);
  ~WorkbookWriter();
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  // One row of the change table, in the order of the table; a view's texts
  // need live only for the call.
  void Add(const DecisionView& row);
  void Add(const Decision& row);
  // Writes the other sheets and closes the workbook. False with the fault,
  // naming the file, when it cannot be written.
  bool Write(const Result& result, std::string* fault);

 private:
  struct Book;
  std::unique_ptr<Book> m_book;
};

// The workbook of a result whose decisions were kept.
bool WriteWorkbook(const std::filesystem::path& file, const Result& result, std::string* fault);

}  // namespace zejob
