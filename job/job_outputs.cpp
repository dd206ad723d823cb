#include "job_outputs.h"

namespace zecli {

namespace {

// Rows handed to an output's thread at once, and how many batches may wait
// for it: the page keeps up with the pass, the workbook does not, and its
// feed then holds the pass back rather than keep the rows.
constexpr std::size_t kFeedBatch = 1024;
constexpr std::size_t kFeedAhead = 4;

}  // namespace

void FillDecision(zejob::Decision& decision, const ChangeRow& row) {
  decision.status = StatusName(row.status);
  decision.area = row.area;
  decision.object = row.object;
  decision.attribute = row.attribute;
  decision.oldValue = row.oldValue;
  decision.newValue = row.newValue;
  decision.oldNumber = row.oldNumber;
  decision.newNumber = row.newNumber;
  decision.oldUnits = row.oldUnits;
  decision.units = row.units;
  decision.currency = row.currency;
  decision.lawValue = row.lawValue;
  decision.limit = row.limit;
  decision.exponent = row.exponent;
  decision.note = row.note;
  decision.cost = row.cost;
}

zejob::DecisionView ViewOf(const ChangeRow& row) {
  return {StatusName(row.status),
          row.area,
          row.object,
          row.attribute,
          row.oldValue,
          row.newValue,
          row.oldNumber,
          row.newNumber,
          row.oldUnits,
          row.units,
          row.currency,
          row.lawValue,
          row.limit,
          row.exponent,
          row.note,
          row.cost};
}

RowFeed::RowFeed(std::function<void(const zejob::Decision&)> take,
                 std::function<void(const zejob::DecisionView&)> takeView)
    : m_take(std::move(take)),
      m_takeView(std::move(takeView)),
      m_handoff(kFeedAhead, [this](const Batch& batch) {
        for (std::size_t i = 0; i < batch.count; ++i) m_take(batch.rows[i]);
      }) {
  m_handoff.Start();
}

RowFeed::~RowFeed() = default;

void RowFeed::Add(const ChangeRow& row) {
  if (!m_handoff.Threaded()) {
    if (m_takeView) {
      m_takeView(ViewOf(row));
      return;
    }
    FillDecision(m_row, row);
    m_take(m_row);
    return;
  }
  Batch& batch = m_handoff.Filling();
  if (batch.count == batch.rows.size()) batch.rows.emplace_back();
  FillDecision(batch.rows[batch.count++], row);
  if (batch.count == kFeedBatch) {
    m_handoff.Hand();
    if (m_handoff.Stopped()) m_handoff.Finish();
  }
}

void RowFeed::Finish() { m_handoff.Finish(); }

JobOutputs::JobOutputs(const JobInputs& inputs) {
  if (inputs.htmlFile) {
    m_page.emplace(*inputs.htmlFile, inputs.projectName, inputs.scenarioName);
    m_pageRows.emplace([this](const zejob::Decision& row) { m_page->Add(row); },
                       [this](const zejob::DecisionView& row) { m_page->Add(row); });
  }
  if (inputs.xlsxFile) {
    m_workbook.emplace(*inputs.xlsxFile);
    m_workbookRows.emplace([this](const zejob::Decision& row) { m_workbook->Add(row); });
  }
}

void JobOutputs::Add(const ChangeRow& row) {
  if (m_pageRows) m_pageRows->Add(row);
  if (m_workbookRows) m_workbookRows->Add(row);
}

bool JobOutputs::Write(const zejob::Result& result, std::string* field, std::string* fault) {
  if (m_pageRows) m_pageRows->Finish();
  if (m_workbookRows) m_workbookRows->Finish();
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
