// scale.html: one page that tells what a job did, opened from the disk with
// no network (its styles, charts and the little script that sorts, filters
// and pages the change table are in the page; it reads fully without the
// script). The change table's rows are handed over as they are made, the
// rest comes from the job's result when the page is written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "job.h"

namespace zejob {

class PageWriter {
 public:
  // A change table of at most this many rows is written as the page's own
  // table rows; a longer one as data that the script shows a page at a time.
  static constexpr std::size_t kStaticRows = 5000;

  PageWriter();
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // One row of the change table, in the order of the table.
  void Add(const Decision& row);
  // Writes the page to `file`. False with the fault, naming the file, when
  // it cannot be written.
  bool Write(const std::filesystem::path& file, const Result& result, std::string* fault);

 private:
  // A column's texts, each kept once; the rows name them by number.
  struct Dictionary {
    std::unordered_map<std::string, int> index;
    std::vector<const std::string*> texts;
    std::vector<int> next;  // of each text, the one that came after it last (-1: none yet)
    const std::string* last = nullptr;
    int lastIndex = -1;
    int Of(const std::string& text);
  };
  void Spill();

  std::size_t m_count = 0;
  std::vector<Decision> m_first;  // up to kStaticRows + 1 rows
  Dictionary m_areas, m_objects, m_attributes, m_units, m_currencies, m_statuses;
  std::string m_rows;            // the rows as the page's data, not yet spilled
  std::FILE* m_spill = nullptr;  // the rows' data beyond what the text holds
  bool m_spillFailed = false;
};

// The page of a result whose decisions were kept (Description::keepDecisions).
bool WritePage(const std::filesystem::path& file, const Result& result, std::string* fault);

}  // namespace zejob
