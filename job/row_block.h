// The change table's rows as the job library gives them, and a batch of
// them made once on the thread that makes the rows, for other threads to
// read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes.h"
#include "job.h"

namespace zecli {

// The row's texts as views into it, for as long as it lives.
zejob::DecisionView ViewOf(const ChangeRow& row);

// A batch of the change table's rows made once, on the thread that makes the
// rows, and then only read, by any number of threads at once: the rows'
// texts one after another in one buffer, each row's numbers as they are.
class RowBlock {
 public:
  // Room for `rows` rows and `texts` bytes of their texts.
  void Reserve(std::size_t rows, std::size_t texts) {
    m_rows.reserve(rows);
    m_texts.reserve(texts);
  }
  void Add(const ChangeRow& row);
  std::size_t size() const { return m_rows.size(); }
  bool empty() const { return m_rows.empty(); }
  // No rows, with the room they had kept.
  void clear() {
    m_rows.clear();
    m_texts.clear();
  }
  std::size_t TextsSize() const { return m_texts.size(); }
  // The row's texts are views into the block, for as long as it lives.
  zejob::DecisionView operator[](std::size_t i) const;

 private:
  static constexpr int kTexts = 9;  // the row's texts but its status
  struct Row {
    std::string_view status;  // a name of the system's own, not in the buffer
    std::size_t begin = 0;    // of the row's first text in the buffer
    std::size_t ends[kTexts] = {};
    std::optional<double> oldNumber, newNumber, lawValue, limit, exponent;
    bool cost = false;
  };
  std::string m_texts;
  std::vector<Row> m_rows;
};

}  // namespace zecli
