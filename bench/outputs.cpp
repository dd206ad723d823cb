// bench_outputs CHANGES FOLDER: the rows of a job's change table (its
// scale.csv) written as the page and as the workbook, each on its own on
// this thread (the rows read beforehand; the workbook compresses on threads
// of its own beside it), with the CPU time of each (the process's, so the
// workbook's threads' too) and the part of the workbook's time spent in
// closing it (its last piece of rows and the other sheets): "rows N, page X
// s (CPU C s), workbook Y s (CPU D s, close Z s)". With --page, the page
// alone (to profile it): "rows N, page X s (CPU C s)".
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "page.h"
#include "workbook.h"

namespace {

// The fields of each record of a CSV text (RFC 4180).
std::vector<std::vector<std::string>> Records(const std::string& text) {
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      records.back().push_back(std::move(field));
      field.clear();
      records.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !records.back().empty()) {
    records.back().push_back(std::move(field));
  } else {
    records.pop_back();
  }
  return records;
}

std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != 0) return std::nullopt;
  return value;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of the process so far.
double Cpu() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pageOnly = argc == 4 && std::string(argv[3]) == "--page";
  if (argc != 3 && !pageOnly) {
    std::cerr << "usage: bench_outputs CHANGES FOLDER [--page]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto records = Records(text);
  if (records.empty()) {
    std::cerr << argv[1] << ": no change table\n";
    return 1;
  }
  std::vector<zejob::Decision> rows;
  for (std::size_t i = 1; i < records.size(); ++i) {
    auto& f = records[i];
    // area,object,attribute,old_value,new_value,old_units,units,currency,
    // status,law_value,limit,note: a row of another shape is a table this
    // reader does not know, and the figures would be of no rows.
    if (f.size() != 12) {
      std::cerr << argv[1] << ": row " << i << " has " << f.size() << " fields, not 12\n";
      return 1;
    }
    zejob::Decision row;
    row.area = std::move(f[0]);
    row.object = std::move(f[1]);
    row.attribute = std::move(f[2]);
    row.oldNumber = Number(f[3]);
    row.newNumber = Number(f[4]);
    row.oldValue = std::move(f[3]);
    row.newValue = std::move(f[4]);
    row.oldUnits = std::move(f[5]);
    row.units = std::move(f[6]);
    row.currency = std::move(f[7]);
    row.status = std::move(f[8]);
    row.lawValue = Number(f[9]);
    row.limit = Number(f[10]);
    row.note = std::move(f[11]);
    rows.push_back(std::move(row));
  }
  records.clear();
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  zejob::Result result;
  result.projectName = "PLANT";
  result.scenarioName = "BASE";
  std::string fault;

  auto start = std::chrono::steady_clock::now();
  double cpu = Cpu();
  {
    zejob::PageWriter page(folder / "scale.html", result.projectName, result.scenarioName);
    for (const auto& row : rows) page.Add(row);
    if (!page.Write(result, &fault)) {
      std::cerr << fault << '\n';
      return 1;
    }
  }
  const double pageSeconds = Since(start);
  const double pageCpu = Cpu() - cpu;
  if (pageOnly) {
    std::printf("rows %zu, page %.3f s (CPU %.3f s)\n", rows.size(), pageSeconds, pageCpu);
    return 0;
  }
  start = std::chrono::steady_clock::now();
  cpu = Cpu();
  double closeSeconds = 0;
  {
    zejob::WorkbookWriter workbook(folder / "scale.xlsx");
    for (const auto& row : rows) workbook.Add(row);
    const auto close = std::chrono::steady_clock::now();
    const bool written = workbook.Write(result, &fault);
    closeSeconds = Since(close);
    if (!written) {
      std::cerr << fault << '\n';
      return 1;
    }
  }
  const double workbookSeconds = Since(start);
  const double workbookCpu = Cpu() - cpu;
  std::printf("rows %zu, page %.3f s (CPU %.3f s), workbook %.3f s (CPU %.3f s, close %.3f s)\n",
              rows.size(), pageSeconds, pageCpu, workbookSeconds, workbookCpu, closeSeconds);
  return 0;
}
