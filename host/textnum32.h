// textnum32: messages to the user, number reading and formatting, and
// bounded text functions.
//
// Every function that writes into a caller's buffer is given the buffer's
// size (explicitly, or through the char (&)[N] overloads) and never writes
// past it: a text that does not fit is cut at a character boundary and is
// still terminated. Not thread-safe: the message sink is process-wide.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Formats like printf and hands the text to the message sink. The default
// sink writes the text as one line on standard error. Returns the length of
// the formatted text.
int m_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `text` as a terminal may be shown it: bytes below 0x20 and 0x7F, which a
// terminal would act on (ESC, BEL ...), are written \xNN. Tabs stay, and
// so do line ends when keepLineEnds.
std::string text_escape_controls(std::string_view text, bool keepLineEnds = false);

// Replaces the message sink; an empty function restores the default one.
// Returns the sink that was in place.
using MessageSink = std::function<void(std::string_view message)>;
MessageSink textnum_set_message_sink(MessageSink sink);
// Puts `sink` in place for the life of the object, then the one before it
// back.
class ScopedMessageSink {
 public:
  explicit ScopedMessageSink(MessageSink sink)
      : m_previous(textnum_set_message_sink(std::move(sink))) {}
  ~ScopedMessageSink() { textnum_set_message_sink(std::move(m_previous)); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

 private:
  MessageSink m_previous;
};

// Gives 0 when `text`, without blanks around it, is one finite number in
// C-locale notation, and stores it in *number; nonzero otherwise (then
// *number is left alone).
int convert_todouble(const char* text, double* number);

// Rounds `value` to `figures` significant figures by decimal rounding of the
// double's exact value (halfway cases away from zero) and stores it in *out.
// 0, infinities and NaN come back unchanged, as does a count below 1.
// Returns 1.
int compiler_round_to_sigfig(double value, int figures, double* out);

// Writes `value` in fixed notation with six decimals ("12.500000"), never in
// exponent form. Infinities and NaN are written as "inf", "-inf", "nan".
// Returns 1, or 0 when the text had to be cut.
int compiler_float_to_string(double value, char* text, std::size_t size);
template <std::size_t N>
int compiler_float_to_string(double value, char (&text)[N]) {
  return compiler_float_to_string(value, text, N);
}

// Number texts. Every layer writes numbers through these, so that one
// number reads alike in every output.
//
// text_number_fixed: `value` with `decimals` decimals, exactly as printf's
// "%.<decimals>f" writes it (the exact binary value rounded, halfway cases
// to even; "-" for a negative value, -0 too; "inf", "nan"), into `text`, of
// at least kNumberTextRoom characters, or of 32 when |value| < 2^53 and
// decimals <= 6. Gives the length; no terminator is written.
inline constexpr std::size_t kNumberTextRoom = 400;
inline std::size_t text_number_fixed(double value, int decimals, char* text);
// text_number_shortest: the shortest text that reads back as `value`, in
// fixed or exponent form, whichever is shorter ("1500", "0.25", "1e+06"), as
// std::to_chars writes it, into `text`, of at least kShortestNumberRoom
// characters. Gives the length; no terminator is written.
inline constexpr std::size_t kShortestNumberRoom = 32;
inline std::size_t text_number_shortest(double value, char* text);

// Nonzero when `path` names an existing file.
int ffile_exists(const char* path);
// Nonzero when `path` names an existing file (or folder) this process may
// write. A file that nobody may write counts as read-only also for the
// superuser, who could write it.
int ffile_writable(const char* path);
// Removes what killed processes left in `folder`: each file or folder
// (with all it holds) named <prefix><process id>.<anything> whose process
// is gone (or is this process, which makes its own after the call). Gives
// how many were removed.
int ffile_remove_dead(const char* folder, const char* prefix);

// Writes all of `text` to the open file `fd`, going on after interrupted
// and short writes. 0 on success, else the errno of the write that failed.
int ffile_write_all(int fd, std::string_view text);
// Writes `count` texts one after another into the open file `fd` from
// byte `offset` on, in as few calls as the system takes (pwritev; the
// file's position is left alone, so that several threads can write parts
// of one file at once), going on after interrupted and short writes. 0 on
// success, else the errno of the write that failed.
int ffile_write_parts_at(int fd, const std::string_view* parts, std::size_t count,
                         long long offset);
// Writes `text` as the whole of the file at `path` (made, or emptied
// first). 0 on success, else the errno of what failed (the open, a write or
// the close).
int ffile_write_text(const char* path, std::string_view text);
// Reads the whole of the file at `path` into `text` (what it held is
// replaced), going on after interrupted and short reads. 0 on success, else
// the errno of what failed (the open or a read: EISDIR for a folder).
int ffile_read_text(const char* path, std::string* text);
// Reads the open file `fd` from its position to its end after what `text`
// holds, going on after interrupted and short reads. 0 on success, else the
// errno of the read that failed.
int ffile_read_rest(int fd, std::string* text);
// Syncs the file at `path` to the disk. 0 on success, else the errno.
int ffile_sync(const char* path);
// Syncs the folder at `path`, which makes what was created, renamed or
// removed in it durable. 0 on success (also where the file system cannot
// sync a folder), else the errno.
int ffile_sync_folder(const char* path);

// Removes blanks, tabs and line ends at the end of `text`.
void text_remove_trailing_blanks(char* text);

// Replaces every occurrence of `from` by `to` in `text`, within `size`.
// Returns the number of replacements made.
int text_replace_all(char* text, std::size_t size, const char* from, const char* to);
template <std::size_t N>
int text_replace_all(char (&text)[N], const char* from, const char* to) {
  return text_replace_all(text, N, from, to);
}

// Pads `text` with `pad` at its end up to `width` characters (within size).
void text_pad_end(char* text, std::size_t size, std::size_t width, char pad = ' ');
template <std::size_t N>
void text_pad_end(char (&text)[N], std::size_t width, char pad = ' ') {
  text_pad_end(text, N, width, pad);
}

// The length (1 to 4) of the UTF-8 character at `at` in `text`, or 0 when
// the bytes there are not one (overlong forms, surrogates and values above
// U+10FFFF included, as is a character cut off by the end of `text`).
std::size_t text_utf8_length(std::string_view text, std::size_t at);

// Copies `source` into `text` (size characters, terminator included), cut
// at a UTF-8 character boundary when it does not fit. Returns 1 when the
// whole text fitted, 0 when it was cut. A size of 0 writes nothing.
int text_copy(char* text, std::size_t size, std::string_view source);
template <std::size_t N>
int text_copy(char (&text)[N], std::string_view source) {
  return text_copy(text, N, source);
}

// Compares two texts without regard to ASCII letter case; 0 when equal,
// else the sign of the first difference of the folded bytes.
int text_compare_nocase(std::string_view a, std::string_view b);

// Names, sections, keys, rule words and units are told apart without regard
// to ASCII letter case, by these alone in every layer: equality, a hash that
// agrees with it, and the two as transparent functors for unordered
// containers (a lookup by string_view makes no string). Inline: they run for
// every attribute name a job looks up.

// Lowers ASCII letters; other bytes stay as they are.
constexpr char text_fold_case(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

namespace textnum_detail {

// The last one to seven bytes of a text as the low bytes of a word, the
// rest zero: what a copy of them into a zeroed word gives on this
// little-endian machine, made by moves of four, two and one byte rather
// than by a call to copy a length known only when the program runs.
inline std::uint64_t TailWord(const char* bytes, std::size_t size) {
  static_assert(std::endian::native == std::endian::little, "the words are read as copied");
  std::uint64_t word = 0;
  std::size_t at = 0;
  if (size & 4) {
    std::uint32_t four = 0;
    std::memcpy(&four, bytes, 4);
    word = four;
    at = 4;
  }
  if (size & 2) {
    std::uint16_t two = 0;
    std::memcpy(&two, bytes + at, 2);
    word |= static_cast<std::uint64_t>(two) << (8 * at);
    at += 2;
  }
  if (size & 1)
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << (8 * at);
  return word;
}

// Eight bytes with their ASCII capitals lowered, all at once: a byte whose
// low seven bits lie in 'A' ... 'Z' and whose high bit is clear gains 0x20;
// other bytes stay as they are.
constexpr std::uint64_t FoldedWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t fromA = low + kOnes * (0x80 - 'A');        // high bit: at least 'A'
  const std::uint64_t beyondZ = low + kOnes * (0x80 - 'Z' - 1);  // high bit: beyond 'Z'
  return word | (((fromA ^ beyondZ) & ~word & kHigh) >> 2);
}

// The hash of text_hash and text_hash_nocase: each eight bytes, taken by
// `word` (as they are, or case-folded), are mixed in, and the last bits are
// mixed from all of them, so that the low bits, which pick a table's slot,
// tell texts apart.
template <typename Word>
inline std::size_t HashWords(std::string_view text, Word word) {
  constexpr std::uint64_t kPrime = 0x9e3779b97f4a7c15ull;
  std::uint64_t hash = text.size() * kPrime;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text.data() + i, 8);
    hash = (hash ^ word(bytes)) * kPrime;
    hash ^= hash >> 29;
  }
  if (i < text.size()) {
    hash = (hash ^ word(TailWord(text.data() + i, text.size() - i))) * kPrime;
  }
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ull;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// The equality of text_equal and text_equal_nocase, for texts of one
// length: each eight bytes of the two, the last few padded with zeros,
// are told apart by `differ` (as they are, or case-folded).
template <typename Differ>
inline bool EqualWords(std::string_view a, std::string_view b, Differ differ) {
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (differ(x, y)) return false;
  }
  if (i == a.size()) return true;
  return !differ(TailWord(a.data() + i, a.size() - i), TailWord(b.data() + i, a.size() - i));
}

}  // namespace textnum_detail

// True when `a` and `b` are equal without regard to ASCII letter case. Names
// mostly differ in length or in their first letter, or are spelled alike:
// those are told before the letters are compared, eight at a time with
// their capitals lowered where the bytes differ (names of one length and
// first letter, "CpTotalCost" and "CpLaborCost", are told apart in a word
// or two, with no call).
inline bool text_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (text_fold_case(a.front()) != text_fold_case(b.front())) return false;
  return textnum_detail::EqualWords(a, b, [](std::uint64_t x, std::uint64_t y) {
    return x != y && textnum_detail::FoldedWord(x) != textnum_detail::FoldedWord(y);
  });
}

// A hash of the case-folded bytes, eight at a time: texts that
// text_equal_nocase finds equal hash alike. The low bits, which pick a
// table's slot, are mixed from all of them.
inline std::size_t text_hash_nocase(std::string_view text) {
  return textnum_detail::HashWords(
      text, [](std::uint64_t word) { return textnum_detail::FoldedWord(word); });
}

// The same two for texts told apart byte for byte (the texts a page or a
// workbook keeps once): equality eight bytes at a time with no call, and a
// hash mixed the same way.
inline bool text_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         textnum_detail::EqualWords(a, b, [](std::uint64_t x, std::uint64_t y) { return x != y; });
}

inline std::size_t text_hash(std::string_view text) {
  return textnum_detail::HashWords(text, [](std::uint64_t word) { return word; });
}

// Sixteen bytes of a text read at once, for the scans that look for the few
// bytes that ask for something (a quote, a line end, a control byte) a
// block at a time. Its answers are marks, one for each byte, put together
// with | and Except, and told as bits by Bits(), the first byte's the
// lowest. With SSE2 the bytes are compared and their marks put together
// all at once, elsewhere one by one.
class TextBlock16 {
 public:
  static constexpr std::size_t kSize = 16;

  class Marks {
   public:
    Marks operator|(Marks other) const {
#if defined(__SSE2__)
      return Marks(_mm_or_si128(m_marks, other.m_marks));
#else
      return Marks(m_marks | other.m_marks);
#endif
    }
    // These marks but those of `other`.
    Marks Except(Marks other) const {
#if defined(__SSE2__)
      return Marks(_mm_andnot_si128(other.m_marks, m_marks));
#else
      return Marks(m_marks & ~other.m_marks);
#endif
    }
    unsigned Bits() const {
#if defined(__SSE2__)
      return static_cast<unsigned>(_mm_movemask_epi8(m_marks));
#else
      return m_marks;
#endif
    }

   private:
    friend class TextBlock16;
#if defined(__SSE2__)
    explicit Marks(__m128i marks) : m_marks(marks) {}
    __m128i m_marks;
#else
    explicit Marks(unsigned marks) : m_marks(marks) {}
    unsigned m_marks;
#endif
  };

  explicit TextBlock16(const char* bytes) {
#if defined(__SSE2__)
    m_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
#else
    std::memcpy(m_bytes, bytes, kSize);
#endif
  }
  // The bytes equal to `c`.
  Marks Equal(char c) const {
#if defined(__SSE2__)
    return Marks(_mm_cmpeq_epi8(m_bytes, _mm_set1_epi8(c)));
#else
    unsigned marks = 0;
    for (std::size_t i = 0; i < kSize; ++i) marks |= unsigned{m_bytes[i] == c} << i;
    return Marks(marks);
#endif
  }
  // The bytes below 0x20: the end of a text, a line end, a tab or another
  // control byte.
  Marks Controls() const {
#if defined(__SSE2__)
    // A byte below 0x20 is as small as its least with 0x1f.
    return Marks(_mm_cmpeq_epi8(_mm_min_epu8(m_bytes, _mm_set1_epi8(0x1F)), m_bytes));
#else
    unsigned marks = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
      marks |= unsigned{static_cast<unsigned char>(m_bytes[i]) < 0x20} << i;
    }
    return Marks(marks);
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i m_bytes;
#else
  char m_bytes[kSize];
#endif
};

struct TextNoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return text_hash_nocase(text); }
};
struct TextNoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return text_equal_nocase(a, b); }
};

// A point where a test may kill the process, to show that a job killed
// there leaves nothing broken. When the setting ZE_KILL_AT is a whole
// number n above 0, the n-th kill point passed in the process ends it at
// once with SIGKILL; otherwise kill points do nothing. `where` names the
// point; with ZE_KILL_TRACE naming a file, each point passed appends its
// name there as one line. With ZE_PAUSE_AT naming a point, the process
// stops itself (SIGSTOP) the first time it passes that point, until it is
// continued (SIGCONT): a test can then act while the job is held there.
void kill_point(const char* where);

// The number of CPUs this process may run on (its affinity mask, as
// `taskset` sets it), at least 1, and no more than its share when one was
// set. Worker threads are counted from it.
unsigned process_cpu_count();
// Bounds process_cpu_count to `share` CPUs (0: no bound), for a process
// that runs beside others of its kind, as the jobs of a sweep do.
void set_process_cpu_share(unsigned share);

// Calls `each(part)` once for each part 0 to count - 1, on the calling
// thread and on up to `mostHelpers` more (never more than the CPUs the
// process may run on, less one, nor more than there are parts), each thread
// taking the next part not yet taken; with no thread to be had, the calling
// one takes them all. Once a call throws, no further part is begun; the
// first exception is thrown here once every thread is done.
void threads_each_part(std::size_t count, unsigned mostHelpers,
                       const std::function<void(std::size_t part)>& each);

// The number texts of the report lines are written for every value a job
// visits: the common case, fewer than 2^53 with two or six decimals, is
// inline; the rest goes to std::to_chars.
namespace textnum_detail {

// "00" to "99", for writing two digits at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void PutPair(char* p, std::uint32_t pair) { std::memcpy(p, kDigitPairs + 2 * pair, 2); }

// `value` (|value| below 2^53) with two or six decimals, as "%.2f" and "%f"
// write it, into `text` (at least 32 characters); gives its length.
// It is written from its exact binary value m * 2^e in integer arithmetic:
// m * 10^decimals (below 2^73) shifted right by -e, rounded to nearest with
// ties to even, as to_chars and printf round the exact value.
template <int kDecimals>
inline std::size_t SmallFixed(double value, char* text) {
  static_assert(kDecimals == 2 || kDecimals == 6);
  constexpr std::uint32_t unit = kDecimals == 2 ? 100u : 1000000u;
  // |value| = mantissa * 2^-shift, the mantissa a whole number below 2^53.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  const int shift = biased != 0 ? 1075 - biased : 1074;  // >= 0, since |value| < 2^53
  std::uint64_t whole = 0;
  std::uint32_t fraction = 0;
  // Where the fraction's bits times `unit` fit in 64 bits, the whole part
  // is the mantissa's high bits and only the fraction is scaled and
  // rounded; `unit` is even, so the parity of the sum is that of the
  // fraction's units.
  constexpr int kUnitBits = kDecimals == 2 ? 7 : 20;  // unit < 2^kUnitBits
  if (shift >= 1 && shift <= 64 - kUnitBits) {
    whole = mantissa >> shift;
    const std::uint64_t low = (std::uint64_t{1} << shift) - 1;
    const std::uint64_t scaledFraction = (mantissa & low) * unit;
    std::uint64_t units = scaledFraction >> shift;
    const std::uint64_t rest = scaledFraction & low;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    if (units == unit) {
      ++whole;
      units = 0;
    }
    fraction = static_cast<std::uint32_t>(units);
  } else {
    __extension__ typedef unsigned __int128 Wide;  // GCC and Clang have it
    const Wide scaled = static_cast<Wide>(mantissa) * unit;
    Wide units = 0;
    if (shift == 0) {  // a whole number from 2^52 on: nothing to round
      units = scaled;
    } else if (shift < 100) {  // beyond, scaled < 2^73 is below half of 2^shift: 0
      units = scaled >> shift;
      const Wide rest = scaled - (units << shift);
      const Wide half = static_cast<Wide>(1) << (shift - 1);
      if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    }
    // Below 2^53 * 10^6 < 10^22: the whole part fits in 64 bits.
    if (units >> 64 == 0) {  // the common case, in 64-bit division
      const auto narrow = static_cast<std::uint64_t>(units);
      whole = narrow / unit;
      fraction = static_cast<std::uint32_t>(narrow % unit);
    } else {
      whole = static_cast<std::uint64_t>(units / unit);
      fraction = static_cast<std::uint32_t>(units % unit);
    }
  }
  // The whole part from its last digit back, two at a time.
  char digits[20];
  char* first = digits + sizeof digits;
  while (whole >= 100) {
    first -= 2;
    PutPair(first, static_cast<std::uint32_t>(whole % 100));
    whole /= 100;
  }
  if (whole >= 10) {
    first -= 2;
    PutPair(first, static_cast<std::uint32_t>(whole));
  } else {
    *--first = static_cast<char>('0' + whole);
  }
  char* p = text;
  if (std::signbit(value)) *p++ = '-';
  const auto wholeLength = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(p, first, wholeLength);
  p += wholeLength;
  *p++ = '.';
  if constexpr (kDecimals == 2) {
    PutPair(p, fraction);
  } else {
    PutPair(p, fraction / 10000);
    PutPair(p + 2, fraction / 100 % 100);
    PutPair(p + 4, fraction % 100);
  }
  p += kDecimals;
  return static_cast<std::size_t>(p - text);
}

std::size_t text_number_fixed_by_chars(double value, int decimals, char* text);

}  // namespace textnum_detail

inline std::size_t text_number_fixed(double value, int decimals, char* text) {
  if (value < 9007199254740992.0 && value > -9007199254740992.0) {
    if (decimals == 6) return textnum_detail::SmallFixed<6>(value, text);
    if (decimals == 2) return textnum_detail::SmallFixed<2>(value, text);
  }
  return textnum_detail::text_number_fixed_by_chars(value, decimals, text);
}

inline std::size_t text_number_shortest(double value, char* text) {
  // A whole number below 10^15 is written with its digits, as to_chars
  // writes it, unless its exponent form is shorter (1e+06): the digits are
  // made here, a few times faster.
  if (value > -1e15 && value < 1e15 && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    const auto whole = static_cast<std::int64_t>(value);
    std::uint64_t rest = whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : whole;
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    int zeros = 0;
    while (zeros < count - 1 && digits[zeros] == '0') ++zeros;
    // The exponent form: its figures, a point after the first of several,
    // and "e+" with two digits (the exponent is below 15).
    const int figures = count - zeros;
    const int exponentForm = figures + (figures > 1 ? 1 : 0) + 4;
    if (count <= exponentForm) {
      char* end = text;
      if (whole < 0) *end++ = '-';
      while (count > 0) *end++ = digits[--count];
      return static_cast<std::size_t>(end - text);
    }
  }
  const auto [end, ec] = std::to_chars(text, text + kShortestNumberRoom, value);
  return ec == std::errc() ? static_cast<std::size_t>(end - text) : 0;
}
