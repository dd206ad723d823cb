// The error list dialog: the report's non-empty lines go to the sink.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "qwtdlg32.h"

namespace {

bool IsBlankLine(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

int PrintNumbered(void*, const char*, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::fprintf(stderr, "%3zu. %s\n", i + 1, lines[i].c_str());
  }
  std::fflush(stderr);
  return 1;
}

ErrorListSink& Sink() {
  static ErrorListSink sink = PrintNumbered;
  return sink;
}

}  // namespace

int qwt_dlgs_show_scale_errors(void* owner, const char* file) {
  if (file == nullptr) return 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsBlankLine(line)) lines.push_back(std::move(line));
  }
  if (in.bad()) return 0;
  return Sink()(owner, file, lines);
}

void* GetActiveWindow() { return nullptr; }

ErrorListSink qwt_set_error_list_sink(ErrorListSink sink) {
  ErrorListSink previous = std::move(Sink());
  Sink() = sink ? std::move(sink) : ErrorListSink(PrintNumbered);
  return previous;
}
