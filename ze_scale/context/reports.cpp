// The report channel: records composed in m_szLine go to the scaling report
// or the error report, and the error report can be listed in a dialog.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The bytes of the 16 at `p` below 0x20 (the end, a line end, a tab or a
// control byte) or DEL, one bit each.
unsigned MayStop16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, del)));
}
#else
// The same, eight bytes at a time: every such byte's top bit is set, and
// any byte above the first one marked may be marked too.
std::uint64_t MayStop8(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t del = word ^ (0x7F * kOnes);
  return (((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) & kHigh;
}
#endif

// `line` is a text of the `room` bytes of its buffer: the end is looked for
// a block of bytes at a time while whole blocks of the buffer are left, and
// only the bytes marked in a block are looked at one by one (a record has
// its line end and its end marked, names rarely anything else).
void PutRecord(const char* line, std::size_t room, std::FILE* stream) {
  std::size_t size = 0;
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  for (; size + kBlock <= room; size += kBlock) {
    for (unsigned marked = MayStop16(line + size); marked != 0; marked &= marked - 1) {
      const std::size_t at = size + static_cast<std::size_t>(std::countr_zero(marked));
#else
  constexpr std::size_t kBlock = 8;
  for (; size + kBlock <= room; size += kBlock) {
    std::uint64_t word = 0;
    std::memcpy(&word, line + size, kBlock);
    for (std::uint64_t marked = MayStop8(word); marked != 0; marked &= marked - 1) {
      const std::size_t at = size + static_cast<std::size_t>(std::countr_zero(marked)) / 8;
#endif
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
