// The report channel: records composed in m_szLine go to the scaling report
// or the error report, and the error report can be listed in a dialog.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdio>

#include "qwtdlg32.h"
#include "textnum32.h"
#include "ze_scale.h"

// The reports are written by the pass alone, on one thread: their lines go
// into the streams' buffers without taking the streams' locks.
namespace {

// Writes a record; control bytes in it (from names in the project: ESC,
// BEL ...) are written \xNN, as on the terminal, so that the report shows
// them rather than acts on them. Tabs and line ends stay.
constexpr auto kControl = [] {
  std::array<bool, 256> control{};
  for (unsigned c = 1; c < 0x20; ++c) control[c] = c != '\n' && c != '\t' && c != '\r';
  control[0x7F] = true;
  return control;
}();

// `line` is a text of the `room` bytes of its buffer: the end is looked for
// a block of bytes at a time while whole blocks of the buffer are left, and
// only the bytes marked in a block are looked at one by one (a record has
// its line end and its end marked, names rarely anything else).
void PutRecord(const char* line, std::size_t room, std::FILE* stream) {
  std::size_t size = 0;
  constexpr std::size_t kBlock = TextBlock16::kSize;
  for (; size + kBlock <= room; size += kBlock) {
    // Below 0x20 (the end, a line end, a tab or a control byte) or DEL.
    const TextBlock16 block(line + size);
    for (unsigned marked = (block.Controls() | block.Equal('\x7F')).Bits(); marked != 0;
         marked &= marked - 1) {
      const std::size_t at = size + static_cast<std::size_t>(std::countr_zero(marked));
      if (line[at] == '\0') {
        fwrite_unlocked(line, 1, at, stream);
        return;
      }
      if (kControl[static_cast<unsigned char>(line[at])]) {
        fputs_unlocked(text_escape_controls(line, true).c_str(), stream);
        return;
      }
    }
  }
  for (; size < room && line[size] != '\0'; ++size) {
    if (kControl[static_cast<unsigned char>(line[size])]) {
      fputs_unlocked(text_escape_controls(line, true).c_str(), stream);
      return;
    }
  }
  fwrite_unlocked(line, 1, size, stream);
}

}  // namespace

void CzeScale::AddToReport(int report) {
  if (!m_bReport) return;
  if (report != 0) {
    // An error line is counted even when its stream is gone (failed to
    // open, or given up by ShowScalingErrors).
    ++m_nErrors;
    if (m_fpErrors) PutRecord(m_szLine, sizeof m_szLine, m_fpErrors.get());
    return;
  }
  if (m_fpReport) PutRecord(m_szLine, sizeof m_szLine, m_fpReport.get());
}

int CzeScale::ShowScalingErrors() {
  if (m_nErrors <= 0 || !ffile_exists(m_pszErrorFile)) return 0;
  // The dialog reads the file, so it must hold every line. This copy gives
  // up its share of the stream; the stream closes when no copy holds it, and
  // a later call finds nothing left to close.
  if (m_fpErrors) {
    std::fflush(m_fpErrors.get());
    m_fpErrors.reset();
  }
  return qwt_dlgs_show_scale_errors(GetActiveWindow(), m_pszErrorFile);
}
