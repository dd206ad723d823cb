// The page (scale.html, unless --no-html) and the workbook (--xlsx) of a job:
// fed the change table's rows as they are written, and written once the
// run record is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch_handoff.h"
#include "changes.h"
#include "inputs.h"
#include "page.h"
#include "workbook.h"

namespace zecli {

// A row of the change table as the job library gives it.
void FillDecision(zejob::Decision& decision, const ChangeRow& row);
zejob::DecisionView ViewOf(const ChangeRow& row);

// The rows of the change table for one output, taken on a thread of its
// own a batch at a time and in order, so that the rows are not held up by
// how long the output takes over each; where no thread can be had (one CPU,
// or none can be started) they are taken on the caller's, as views of the
// caller's rows where the output takes views (`takeView`), with no copy.
class RowFeed {
 public:
  explicit RowFeed(std::function<void(const zejob::Decision&)> take,
                   std::function<void(const zejob::DecisionView&)> takeView = nullptr);
  ~RowFeed();
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  // What the output threw over a row is thrown here too, once a batch
  // after it is handed (later rows are not taken), so that the caller stops.
  void Add(const ChangeRow& row);
  // Hands on what is left and waits until every row is taken; what the
  // output threw over a row is thrown here.
  void Finish();

 private:
  // Rows kept for the thread; the rows past `count` keep their room.
  struct Batch {
    std::vector<zejob::Decision> rows;
    std::size_t count = 0;
    bool empty() const { return count == 0; }
    void clear() { count = 0; }
  };

  std::function<void(const zejob::Decision&)> m_take;
  std::function<void(const zejob::DecisionView&)> m_takeView;
  zejob::Decision m_row;          // without a thread: the last row, whose texts the next one reuses
  BatchHandoff<Batch> m_handoff;  // last: its thread uses the rest
};

class JobOutputs {
 public:
  // The files are those `inputs` names now (an output folder's stage). A
  // long change table goes into the page's file as its rows come.
  explicit JobOutputs(const JobInputs& inputs);

  bool Any() const { return m_page || m_workbook; }
  void Add(const ChangeRow& row);
  // Writes what was asked for over the job's result, once every row is in;
  // false with the fault (naming the file) and the description's field of
  // that file ("html", "xlsx") when one cannot be written.
  bool Write(const zejob::Result& result, std::string* field, std::string* fault);

 private:
  std::optional<zejob::PageWriter> m_page;
  std::optional<zejob::WorkbookWriter> m_workbook;
  // Each output takes its rows on a thread of its own. Last: they use the
  // writers above.
  std::optional<RowFeed> m_pageRows, m_workbookRows;
};

}  // namespace zecli
