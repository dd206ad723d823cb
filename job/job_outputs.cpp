/*
 * Passes each change row to as many as four takers: two host callbacks, the page and the workbook.
 * Each taker has a lane; lanes with a thread share batches of rows, while the others take each row
 * during the call that adds it. Rows must all be added before the lanes are finished, and the page
 * and workbook are written only after that.
 */
#include "job_outputs.h"

namespace zecli {

namespace {

// Rows handed to an output's thread at once, and how many batches may wait
// for it: the page keeps up with the pass, the workbook does not, and its
// feed then holds the rows' thread back rather than keep the rows (the
// decision relay's room lets the pass go on meanwhile).
constexpr std::size_t kFeedBatch = 1024;
constexpr std::size_t kFeedAhead = 4;

}  // namespace

void FillDecision(zejob::Decision& decision, const ChangeRow& row) {
  zejob::CopyInto(decision, ViewOf(row));
}

RowFeed::Lane::Lane(Output given)
    : output(std::move(given)),
      handoff(kFeedAhead, [this](Handed& handed) { Take(*handed.block); }) {
  handoff.Start();
}

void RowFeed::Lane::Take(const RowBlock& block) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (output.takeView) {
      output.takeView(block[i]);
    } else {
      zejob::CopyInto(row, block[i]);
      output.take(row);
    }
  }
}

void RowFeed::Lane::TakeInline(const ChangeRow& given) {
  if (output.takeView) {
    output.takeView(ViewOf(given));
    return;
  }
  FillDecision(row, given);
  output.take(row);
}

RowFeed::RowFeed(std::vector<Output> outputs) {
  // Each lane is held by pointer because its handoff keeps the lane's address, which must survive
  // growth of the vector.
  for (auto& output : outputs) m_lanes.push_back(std::make_unique<Lane>(std::move(output)));
}

RowFeed::~RowFeed() = default;

void RowFeed::Add(const ChangeRow& row) {
  bool threaded = false;
  for (const auto& lane : m_lanes) {
    if (lane->handoff.Threaded()) {
      threaded = true;
    } else {
      lane->TakeInline(row);
    }
  }
  if (!threaded) return;
  if (!m_block) {
    m_block = std::make_shared<RowBlock>();
    m_block->Reserve(kFeedBatch, m_textsRoom);
  }
  m_block->Add(row);
  // With threaded lanes, 2500 rows make two full blocks of 1024; the last 452 wait in m_block
  // until Finish hands them on.
  if (m_block->size() == kFeedBatch) Hand();
}

void RowFeed::Hand() {
  if (!m_block) return;
  // The size of this block's texts becomes the room reserved for the next one.
  m_textsRoom = m_block->TextsSize();
  // The move empties m_block, so the next Add starts a new block and the lanes' shared one is no
  // longer changed.
  const std::shared_ptr<const RowBlock> block = std::move(m_block);
  for (const auto& lane : m_lanes) {
    if (!lane->handoff.Threaded()) continue;
    lane->handoff.Filling().block = block;
    lane->handoff.Hand();
  }
  // Stopped lanes are finished only after every threaded lane has been given the block.
  for (const auto& lane : m_lanes) {
    if (lane->handoff.Threaded() && lane->handoff.Stopped()) lane->handoff.Finish();
  }
}

void RowFeed::Finish() { Finish(m_lanes.size()); }

// Hands the partial block to all threaded lanes, but finishes only the first `lanes` of them.
void RowFeed::Finish(std::size_t lanes) {
  Hand();
  for (std::size_t i = 0; i < lanes && i < m_lanes.size(); ++i) m_lanes[i]->handoff.Finish();
}

JobOutputs::JobOutputs(const JobInputs& inputs, std::function<void(const zejob::Decision&)> hostRow,
                       std::function<void(const zejob::DecisionView&)> hostView) {
  std::vector<RowFeed::Output> outputs;
  if (hostRow) outputs.push_back({std::move(hostRow), nullptr});
  if (hostView) outputs.push_back({nullptr, std::move(hostView)});
  // Counted before the page and workbook join, so the host's lanes are the first ones, as
  // FinishHost needs.
  m_hostLanes = outputs.size();
  if (inputs.htmlFile) {
    m_page.emplace(*inputs.htmlFile, inputs.projectName, inputs.scenarioName);
    outputs.push_back({nullptr, [this](const zejob::DecisionView& row) { m_page->Add(row); }});
  }
  if (inputs.xlsxFile) {
    m_workbook.emplace(*inputs.xlsxFile);
    outputs.push_back({nullptr, [this](const zejob::DecisionView& row) { m_workbook->Add(row); }});
  }
  // Comes last because building the lanes starts their handoffs, whose callbacks use m_page and
  // m_workbook.
  if (!outputs.empty()) m_rows.emplace(std::move(outputs));
}

void JobOutputs::Add(const ChangeRow& row) {
  if (m_rows) m_rows->Add(row);
}

void JobOutputs::FinishHost() {
  if (m_rows) m_rows->Finish(m_hostLanes);
}

bool JobOutputs::Write(const zejob::Result& result, std::string* field, std::string* fault) {
  // Every lane must end first, since the page and workbook get their rows through them. A page
  // that fails leaves the workbook unwritten.
  if (m_rows) m_rows->Finish();
  if (m_page && !m_page->Write(result, fault)) {
    *field = "html";
    return false;
  }
  if (m_workbook && !m_workbook->Write(result, fault)) {
    *field = "xlsx";
    return false;
  }
  return true;
}

}  // namespace zecli
