// scale.html: one page that tells what a job did, opened from the disk with
// no network (its styles, charts and the little script that sorts, filters
// and pages the change table are in the page; it reads fully without the
// script). The change table's rows are handed over as they are made, the
// rest comes from the job's result when the page is finished.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "job.h"
#include "textnum32.h"

namespace zejob {

class PageWriter {
 public:
  // A change table of at most this many rows is written as the page's own
  // table rows; a longer one as data that the script shows a page at a time.
  static constexpr std::size_t kStaticRows = 5000;

  // The page of the job on the scenario of the project, written to `file`.
  PageWriter(std::filesystem::path file, const std::string& projectName,
             const std::string& scenarioName);
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // One row of the change table, in the order of the table. Once the table
  // is longer than kStaticRows, the page's file is begun and the rows go
  // into it as they come (a megabyte at a time), so that what is left when
  // the job ends is the page's summary.
  void Add(const DecisionView& row);
  void Add(const Decision& row);
  // Writes the rest of the page. False with the fault, naming the file,
  // when it cannot be written.
  bool Write(const Result& result, std::string* fault);

 private:
  // A column's texts as the rows name them: a text met before by its
  // number, a new one whole (the page's script numbers them as it reads).
  struct Dictionary {
    std::deque<std::string> kept;         // the texts, where they stay
    std::vector<std::string_view> texts;  // by number
    std::vector<std::size_t> hashes;      // of each text, by number
    // By number: the number of the text that came after it the last time it
    // was followed by another (-1: none yet). The rows of objects alike
    // name their attributes, units and statuses in the same order.
    std::vector<int> next;
    std::vector<int> slots;  // by hash, open addressing: a number + 1 (0: free)
    int lastIndex = -1;
    // The number of `text`, or -1 for a new one (which takes the next number).
    // The text of the row before or the one that followed it last is told
    // here; any other is looked up by its hash.
    int Of(std::string_view text) {
      if (lastIndex >= 0) {
        if (text_equal(texts[lastIndex], text)) return lastIndex;
        const int guess = next[lastIndex];
        if (guess >= 0 && text_equal(texts[guess], text)) return lastIndex = guess;
      }
      return Find(text);
    }
    int Find(std::string_view text);
    // Gives a new text the next number, in the free slot `at`.
    void Add(std::string_view text, std::size_t hash, std::size_t at);
  };
  // The objects' column: the rows of an object follow one another, so only
  // a text the same as the row before's is named by its number; any other
  // is written whole (an object met again later is written again).
  struct Runs {
    std::string last;
    int count = 0;
    int Of(std::string_view text) {
      if (count > 0 && text_equal(last, text)) return count - 1;
      last.assign(text);
      ++count;
      return -1;
    }
  };
  void Begin();
  void Flush();

  std::filesystem::path m_file;
  std::string m_title;
  std::size_t m_count = 0;
  std::vector<Decision> m_first;  // the first kStaticRows rows, while there are no more
  Dictionary m_areas, m_attributes, m_units, m_currencies, m_statuses;
  Runs m_objects;
  std::string m_rows;      // the rows as the page's data, not yet in the file: its first
  std::size_t m_used = 0;  // m_used bytes (the rest is room for the next row)
  int m_fd = -1;           // the page's file, once begun
  int m_error = 0;         // why the page cannot be written (errno), once it cannot
};
// The page of a result whose decisions were kept (Description::keepDecisions).
bool WritePage(const std::filesystem::path& file, const Result& result, std::string* fault);

}  // namespace zejob
