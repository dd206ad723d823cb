#include "parser.h"

namespace keydata {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Lines quoted in messages are shortened to this many bytes.
constexpr std::size_t kQuotedLength = 60;

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The line in double quotes, shortened (at a UTF-8 character boundary) when long.
std::string Quoted(std::string_view line) {
  if (line.size() <= kQuotedLength) return "\"" + std::string(line) + "\"";
  std::size_t length = kQuotedLength;
  while (length > 0 && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) --length;
  return "\"" + std::string(line.substr(0, length)) + "...\"";
}

class Parser {
 public:
  Parser(std::string_view path, KeyedFile& file) : m_path(path), m_file(file) {}

  // One line without its line end; false with m_error set on a syntax error.
  bool Line(std::string_view raw) {
    ++m_number;
    // A NUL would cut a name or a value where the module reads it as a C
    // string: the file is refused rather than read otherwise than written.
    const std::size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) {
      return Fail("a NUL byte at column " + std::to_string(nul + 1));
    }
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') return true;
    if (line.front() == '[') return SectionLine(line);
    return KeyLine(line);
  }

  const std::string& Error() const { return m_error; }

 private:
  bool Fail(const std::string& what) {
    m_error = std::string(m_path) + ":" + std::to_string(m_number) + ": " + what;
    return false;
  }

  bool SectionLine(std::string_view line) {
    // The keys after a section line that cannot be read are in a section
    // all the same, one that is not kept.
    m_section = &m_unread;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return Fail("unclosed '[' in " + Quoted(line));
    if (close + 1 != line.size()) return Fail("text after ']' in " + Quoted(line));
    const std::string_view name = Trim(line.substr(1, close - 1));
    if (name.empty()) return Fail("empty section name");
    m_section = &m_file.Add(name, m_number);
    return true;
  }

  bool KeyLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail("expected '=' in " + Quoted(line));
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (name.empty()) return Fail("empty key name in " + Quoted(line));
    if (m_section == nullptr) {
      return Fail("key " + Quoted(name) + " before the first [section]");
    }
    if (value.size() > kMaxValueLength) {
      return Fail("value of key " + Quoted(name) + " is longer than " +
                  std::to_string(kMaxValueLength) + " characters");
    }
    m_section->Set(name, std::string(value), m_number);
    return true;
  }

  std::string_view m_path;
  KeyedFile& m_file;
  Section* m_section = nullptr;
  Section m_unread{"", 0};
  int m_number = 0;
  std::string m_error;
};

// Hands each line of `text` to `line` until it gives false; false then.
template <typename LineFunction>
bool ForEachLine(std::string_view text, LineFunction line) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  // CR, LF and CR LF each end a line.
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (!line(text.substr(0, end))) return false;
    if (end == std::string_view::npos) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return true;
}

}  // namespace

bool ParseKeyedText(std::string_view path, std::string_view text, KeyedFile& file,
                    std::string& error) {
  Parser parser(path, file);
  if (ForEachLine(text, [&parser](std::string_view line) { return parser.Line(line); })) {
    return true;
  }
  error = parser.Error();
  return false;
}

std::vector<std::string> KeyedTextErrors(std::string_view path, std::string_view text) {
  KeyedFile file;
  Parser parser(path, file);
  std::vector<std::string> errors;
  ForEachLine(text, [&](std::string_view line) {
    if (!parser.Line(line)) errors.push_back(parser.Error());
    return true;
  });
  return errors;
}

}  // namespace keydata
