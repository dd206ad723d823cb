// The page (scale.html, unless --no-html) and the workbook (--xlsx) of a job:
// fed the change table's rows as they are written, and written once the
// run record is.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_handoff.h"
#include "changes.h"
#include "inputs.h"
#include "page.h"
#include "row_block.h"
#include "workbook.h"

namespace zecli {

// A row of the change table as the job library gives it, copied.
void FillDecision(zejob::Decision& decision, const ChangeRow& row);

// The rows of the change table for one or more outputs, each taking them on
// a thread of its own a batch at a time and in order, so that the rows are
// not held up by how long an output takes over each. A batch is one
// RowBlock shared by every output, freed once the last is done with it.
// Where no thread can be had for an output (one CPU, or none can be
// started) it takes the rows on the caller's thread, as views of the
// caller's rows where it takes views, with no copy.
class RowFeed {
 public:
  // An output takes views (`takeView`) or, where it has none, Decisions of
  // its own, copied on its thread.
  struct Output {
    std::function<void(const zejob::Decision&)> take;
    std::function<void(const zejob::DecisionView&)> takeView;
  };

  explicit RowFeed(std::vector<Output> outputs);
  ~RowFeed();
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  // What an output threw over a row is thrown here too, once a batch after
  // it is handed (later rows are not taken by it), so that the caller stops.
  void Add(const ChangeRow& row);
  // Hands on what is left and waits until every output has taken every
  // row; what one threw is thrown here.
  void Finish();
  // The same for the first `lanes` outputs only; the others go on.
  void Finish(std::size_t lanes);

 private:
  struct Handed {
    std::shared_ptr<const RowBlock> block;
    bool empty() const { return !block; }
    void clear() { block.reset(); }
  };
  struct Lane {
    explicit Lane(Output output);
    void Take(const RowBlock& block);
    void TakeInline(const ChangeRow& row);

    Output output;
    zejob::Decision row;           // the last row, whose texts the next one reuses
    BatchHandoff<Handed> handoff;  // last: its thread uses the rest
  };

  // The block being filled to every threaded lane.
  void Hand();

  std::shared_ptr<RowBlock> m_block;  // being filled, where a lane has a thread
  std::size_t m_textsRoom = 0;        // of the last block's buffer, for the next one
  std::vector<std::unique_ptr<Lane>> m_lanes;
};

class JobOutputs {
 public:
  // The files are those `inputs` names now (an output folder's stage). A
  // long change table goes into the page's file as its rows come. The
  // host's sinks of the rows, each that is set, take them from the same
  // batches as the page and the workbook, each on a thread of its own.
  JobOutputs(const JobInputs& inputs, std::function<void(const zejob::Decision&)> hostRow,
             std::function<void(const zejob::DecisionView&)> hostView);

  bool Any() const { return m_page || m_workbook; }
  void Add(const ChangeRow& row);
  // Waits until the host's sinks have taken every row added; what one
  // threw is thrown here. The page and the workbook go on.
  void FinishHost();
  // Writes what was asked for over the job's result, once every row is in;
  // false with the fault (naming the file) and the description's field of
  // that file ("html", "xlsx") when one cannot be written.
  bool Write(const zejob::Result& result, std::string* field, std::string* fault);

 private:
  std::optional<zejob::PageWriter> m_page;
  std::optional<zejob::WorkbookWriter> m_workbook;
  // Each output takes its rows on a thread of its own, the host's sinks
  // first. Last: it uses the writers above.
  std::optional<RowFeed> m_rows;
  std::size_t m_hostLanes = 0;
};

}  // namespace zecli
