// ze_scale._core: the job library for the ze_scale package. The package's
// Python side checks and converts the arguments, words the errors and makes
// the rows; this side runs the job with the GIL released, passes the
// job's messages and progress to Python callables, and keeps the change
// table in columns, from which a row or a whole column is made on demand.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "job/job.h"
#include "textnum32.h"

namespace py = pybind11;

namespace {

// A text of the project or the job as a Python str. The project's texts are
// UTF-8; a byte that is not is kept as a lone surrogate, as Python does for
// file names, rather than the whole text refused.
py::str Text(std::string_view text) {
  PyObject* object =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (!object) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(object);
}

// A path as the system spells it: bytes, which the package decodes with
// os.fsdecode as every Python file name is.
py::bytes PathBytes(const std::filesystem::path& path) { return py::bytes(path.native()); }

py::object Number(const std::optional<double>& number) {
  if (!number) return py::none();
  return py::float_(*number);
}

// Column storage that grows by blocks: a column of a large plant's
// million rows is never copied to grow, and each block is written once.
template <typename T>
class Blocks {
 public:
  void push_back(T value) {
    if (m_next == m_end) Grow();
    *m_next++ = value;
  }
  std::size_t size() const {
    return m_blocks.size() * kBlock - static_cast<std::size_t>(m_end - m_next);
  }
  T operator[](std::size_t at) const { return m_blocks[at / kBlock][at % kBlock]; }
  template <typename U>
  U* CopyTo(U* out) const {
    const std::size_t count = size();
    for (std::size_t done = 0, i = 0; done < count; done += kBlock, ++i)
      out = std::copy_n(m_blocks[i].get(), std::min(kBlock, count - done), out);
    return out;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void Grow() {
    m_blocks.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
    m_next = m_blocks.back().get();
    m_end = m_next + kBlock;
  }
  std::vector<std::unique_ptr<T[]>> m_blocks;
  T* m_next = nullptr;
  T* m_end = nullptr;
};

// A DataFrame's columns are numpy arrays over memory malloc'd here, which
// each array frees with itself. numpy's own allocator asks the kernel for
// huge pages for a large array, whose first touch can stall for tens of
// milliseconds while a busy machine makes them; a column written once
// gains nothing from them. Each array is the caller's own, to change at
// will: the table keeps its columns apart.
template <typename T>
py::array_t<T> NewArray(std::size_t count) {
  void* data = std::malloc(std::max<std::size_t>(count, 1) * sizeof(T));
  if (!data) throw std::bad_alloc();
  py::capsule owner;
  try {
    owner = py::capsule(data, [](void* p) { std::free(p); });
  } catch (...) {
    std::free(data);
    throw;
  }
  return py::array_t<T>(static_cast<py::ssize_t>(count), static_cast<const T*>(data), owner);
}

// The cells of a column of Python objects, each a reference the array
// holds until it is freed (numpy changes them in place as it does its own).
// The cells are written without the GIL, as plain pointers to objects that
// are kept meanwhile; their references are taken at once afterwards, with
// it (Taken), and only then does the array drop them.
class ObjectCells {
 public:
  explicit ObjectCells(std::size_t count)
      : m_cells(std::make_unique_for_overwrite<PyObject*[]>(std::max<std::size_t>(count, 1))),
        m_count(count) {}
  ~ObjectCells() {
    if (!m_taken) return;
    for (std::size_t i = 0; i < m_count; ++i) Py_DECREF(m_cells[i]);
  }
  ObjectCells(const ObjectCells&) = delete;
  ObjectCells& operator=(const ObjectCells&) = delete;

  PyObject** data() { return m_cells.get(); }

  // With the GIL, once every cell is written and `object` has been given
  // the references of the cells that hold it: the array over the cells,
  // which owns them from then on.
  static py::array Taken(std::unique_ptr<ObjectCells> cells) {
    const auto count = static_cast<py::ssize_t>(cells->m_count);
    PyObject** data = cells->data();
    cells->m_taken = true;
    py::capsule owner(cells.get(), [](void* p) { delete static_cast<ObjectCells*>(p); });
    cells.release();
    return py::array(py::dtype("O"), std::vector<py::ssize_t>{count}, data, owner);
  }

  // With the GIL: `count` more references to `object`, one for each cell
  // that holds it.
  static void AddReferences(PyObject* object, std::size_t count) {
    Py_SET_REFCNT(object, Py_REFCNT(object) + static_cast<Py_ssize_t>(count));
  }

 private:
  std::unique_ptr<PyObject*[]> m_cells;
  std::size_t m_count;
  bool m_taken = false;
};

// A DataFrame's columns are made in three steps: with the GIL, each array
// and every object its cells will hold; without it, the cells of every
// column at once, a column a thread (the columns are large, and most of
// their time is the first touch of their memory); with it again, the
// object columns' references and the Categoricals.
using CellFills = std::vector<std::function<void()>>;

// Texts one after the other, each found by its number. Where each ends
// takes four bytes while the characters are fewer than 4 GiB, eight after.
class TextList {
 public:
  void push_back(std::string_view text) {
    m_chars.insert(m_chars.end(), text.begin(), text.end());
    const std::size_t end = m_chars.size();
    if (m_wideEnds.size() == 0 && end <= std::numeric_limits<std::uint32_t>::max())
      m_ends.push_back(static_cast<std::uint32_t>(end));
    else
      m_wideEnds.push_back(end);
  }
  std::string_view operator[](std::size_t at) const {
    const std::size_t begin = at == 0 ? 0 : End(at - 1);
    return std::string_view(m_chars.data() + begin, End(at) - begin);
  }
  std::size_t size() const { return m_ends.size() + m_wideEnds.size(); }

 private:
  std::size_t End(std::size_t at) const {
    const std::size_t narrow = m_ends.size();
    return at < narrow ? m_ends[at] : m_wideEnds[at - narrow];
  }
  std::vector<char> m_chars;
  Blocks<std::uint32_t> m_ends;
  Blocks<std::size_t> m_wideEnds;  // the texts after the first 4 GiB
};

// A column of texts that change seldom from row to row but do not repeat
// once changed (the areas, the objects' names): the runs of rows of one
// text, and each row's run. It becomes a column of str objects, one a run.
class RunTexts {
 public:
  void Add(std::string_view text) {
    if (m_runs.size() == 0 || text != m_last) {
      m_runs.push_back(text);
      m_last = m_runs[m_runs.size() - 1];
      m_starts.push_back(m_rows);
    }
    ++m_rows;
  }
  // The text of the last run that starts at `row` or before.
  std::string_view at(std::size_t row) const {
    std::size_t low = 0, high = m_starts.size();  // the run is in [low, high)
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      if (m_starts[middle] <= row)
        low = middle;
      else
        high = middle;
    }
    return m_runs[low];
  }

  // A column of str, one a run: its cells written by the fill added to
  // `fills`; Taken makes the array of them.
  struct Column {
    std::unique_ptr<ObjectCells> cells;
    std::vector<py::object> strs;  // each run's
    py::array Taken(const RunTexts& texts) {
      for (std::size_t run = 0, runs = strs.size(); run < runs; ++run)
        ObjectCells::AddReferences(strs[run].ptr(), texts.RunEnd(run) - texts.m_starts[run]);
      return ObjectCells::Taken(std::move(cells));
    }
  };
  Column Cells(CellFills& fills) const {
    Column column{std::make_unique<ObjectCells>(m_rows), {}};
    column.strs.reserve(m_starts.size());
    for (std::size_t run = 0, runs = m_starts.size(); run < runs; ++run)
      column.strs.push_back(Text(m_runs[run]));
    fills.push_back([this, cells = column.cells->data(), strs = column.strs.data()] {
      for (std::size_t run = 0, runs = m_starts.size(); run < runs; ++run)
        std::fill(cells + m_starts[run], cells + RunEnd(run), strs[run].ptr());
    });
    return column;
  }

 private:
  std::size_t RunEnd(std::size_t run) const {
    return run + 1 < m_starts.size() ? m_starts[run + 1] : m_rows;
  }
  TextList m_runs;
  std::string_view m_last;       // in m_runs, whose characters may move: taken again on each run
  Blocks<std::size_t> m_starts;  // each run's first row
  std::size_t m_rows = 0;
};

// Texts that repeat, each given a number (its code) in the order first
// met. A text mostly repeats the one before or one of a few met lately
// (the attributes of the object kind before), which a small table of
// recent texts finds without hashing the text; only the rest are looked
// up by their hash.
class TextCodes {
 public:
  std::int32_t Code(std::string_view text) {
    if (m_last >= 0 && m_lastText == text) return m_last;
    Recent& recent = m_recent[Slot(text)];
    if (recent.code < 0 || recent.text != text) {
      auto found = m_index.find(text);
      if (found == m_index.end()) {
        m_texts.emplace_back(text);
        found =
            m_index.emplace(m_texts.back(), static_cast<std::int32_t>(m_texts.size() - 1)).first;
      }
      recent = {found->first, found->second};
    }
    m_last = recent.code;
    m_lastText = recent.text;
    return m_last;
  }

  const std::string& operator[](std::int32_t code) const {
    return m_texts[static_cast<std::size_t>(code)];
  }
  std::size_t size() const { return m_texts.size(); }

  // Each text as a str, by its code.
  std::vector<py::object> Strs() const {
    std::vector<py::object> strs;
    strs.reserve(m_texts.size());
    for (const auto& text : m_texts) strs.push_back(Text(text));
    return strs;
  }

 private:
  struct Recent {
    std::string_view text;
    std::int32_t code = -1;
  };
  static constexpr std::size_t kRecent = 64;
  // A slot from the length and three characters: cheap, and it tells most
  // attribute and unit names apart; two that share a slot take turns.
  static std::size_t Slot(std::string_view text) {
    const std::size_t n = text.size();
    if (n == 0) return 0;
    const auto c = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    return (n * 7 + c(n / 2) * 31 + c(n - 1) * 5 + c(n * 3 / 4)) % kRecent;
  }
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  // The index and the recent table hold views of the texts: a deque never
  // moves a string once made (a vector would, and a short string's
  // characters with it).
  std::deque<std::string> m_texts;
  std::unordered_map<std::string_view, std::int32_t, Hash, std::equal_to<>> m_index;
  Recent m_recent[kRecent];
  std::int32_t m_last = -1;
  std::string_view m_lastText;
};

// A column of texts that repeat (attributes, units, statuses): the
// distinct texts and each row's code. It becomes a pandas Categorical.
class CodedTexts {
 public:
  void Add(std::string_view text) {
    const std::int32_t code = m_texts.Code(text);
    // The rows' codes are kept as narrow as the codes so far allow: first
    // in bytes, then from the first code past them in int16, then in int32.
    if (m_codes16.size() == 0 && m_codes32.size() == 0 &&
        code <= std::numeric_limits<std::int8_t>::max())
      m_codes8.push_back(static_cast<std::int8_t>(code));
    else if (m_codes32.size() == 0 && code <= std::numeric_limits<std::int16_t>::max())
      m_codes16.push_back(static_cast<std::int16_t>(code));
    else
      m_codes32.push_back(code);
  }

  const std::string& at(std::size_t row) const {
    const std::size_t n8 = m_codes8.size(), n16 = m_codes16.size();
    if (row < n8) return m_texts[m_codes8[row]];
    if (row < n8 + n16) return m_texts[m_codes16[row - n8]];
    return m_texts[m_codes32[row - n8 - n16]];
  }

  // The codes, in the narrowest type that pandas keeps for this many
  // categories (it would otherwise make a copy), written by the fill added
  // to `fills`.
  py::array Codes(CellFills& fills) const {
    const std::size_t count = m_texts.size();
    if (count < std::numeric_limits<std::int8_t>::max()) return Codes<std::int8_t>(fills);
    if (count < std::numeric_limits<std::int16_t>::max()) return Codes<std::int16_t>(fills);
    return Codes<std::int32_t>(fills);
  }

  // Once the codes are written.
  py::object Categorical(const py::module_& pandas, const py::array& codes) const {
    py::list categories;
    for (auto& text : m_texts.Strs()) categories.append(std::move(text));
    return pandas.attr("Categorical").attr("from_codes")(codes, categories);
  }

 private:
  // The codes as C, which is as wide as the widest kept.
  template <typename C>
  py::array Codes(CellFills& fills) const {
    auto codes = NewArray<C>(m_codes8.size() + m_codes16.size() + m_codes32.size());
    fills.push_back([this, out = codes.mutable_data()] {
      m_codes32.CopyTo(m_codes16.CopyTo(m_codes8.CopyTo(out)));
    });
    return codes;
  }

  TextCodes m_texts;
  Blocks<std::int8_t> m_codes8;    // the first rows'
  Blocks<std::int16_t> m_codes16;  // the next
  Blocks<std::int32_t> m_codes32;  // the rest
};

// A column of texts that only some rows have (a value that is not a
// number): each such row with its text's code. It becomes a column of str,
// one str a distinct text, and None in the other rows.
class SparseTexts {
 public:
  void Add(std::size_t row, std::string_view text) { m_cells.push_back({row, m_texts.Code(text)}); }

  // A column of `rows` cells, None but in the rows that have a text: its
  // cells written by the fill added to `fills`; Taken makes the array.
  struct Column {
    std::unique_ptr<ObjectCells> cells;
    std::vector<py::object> strs;   // each distinct text's
    std::vector<std::size_t> uses;  // each one's cells
    std::size_t rows = 0;
    py::array Taken() {
      std::size_t texts = 0;
      for (std::size_t i = 0; i < strs.size(); ++i) {
        ObjectCells::AddReferences(strs[i].ptr(), uses[i]);
        texts += uses[i];
      }
      ObjectCells::AddReferences(Py_None, rows - texts);
      return ObjectCells::Taken(std::move(cells));
    }
  };
  Column Cells(std::size_t rows, CellFills& fills) const {
    Column column{std::make_unique<ObjectCells>(rows), m_texts.Strs(),
                  std::vector<std::size_t>(m_texts.size()), rows};
    for (std::size_t i = 0, n = m_cells.size(); i < n; ++i)
      ++column.uses[static_cast<std::size_t>(m_cells[i].code)];
    fills.push_back([this, rows, cells = column.cells->data(), strs = column.strs.data()] {
      std::fill(cells, cells + rows, Py_None);
      for (std::size_t i = 0, n = m_cells.size(); i < n; ++i) {
        const Cell cell = m_cells[i];
        cells[cell.row] = strs[static_cast<std::size_t>(cell.code)].ptr();
      }
    });
    return column;
  }

 private:
  struct Cell {
    std::size_t row;
    std::int32_t code;
  };
  TextCodes m_texts;
  Blocks<Cell> m_cells;  // rows rising
};

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A value that the table keeps as a number (NaN is kept as None).
bool IsNumber(const std::optional<double>& number) { return number && !std::isnan(*number); }

// The change table: every decision of the job, column by column.
class DecisionTable {
 public:
  void Add(const zejob::DecisionView& decision) {
    const std::size_t row = m_rows++;
    m_area.Add(decision.area);
    m_object.Add(decision.object);
    m_attribute.Add(decision.attribute);
    m_oldValue.push_back(decision.oldValue);
    m_newValue.push_back(decision.newValue);
    m_units.Add(decision.units);
    m_currency.Add(decision.currency);
    m_status.Add(decision.status);
    m_note.Add(decision.note);
    m_oldUnits.Add(decision.oldUnits);
    m_oldNumber.push_back(decision.oldNumber.value_or(kNone));
    m_newNumber.push_back(decision.newNumber.value_or(kNone));
    m_exponent.push_back(decision.exponent.value_or(kNone));
    m_cost.push_back(decision.cost);
    // The DataFrame's texts of the values that are not numbers.
    if (!IsNumber(decision.oldNumber) && !decision.oldValue.empty())
      m_oldText.Add(row, decision.oldValue);
    if (!IsNumber(decision.newNumber) && !decision.newValue.empty())
      m_newText.Add(row, decision.newValue);
    // Only held values have these.
    if (decision.lawValue) m_lawValue.emplace_back(row, *decision.lawValue);
    if (decision.limit) m_limit.emplace_back(row, *decision.limit);
  }

  std::size_t size() const { return m_rows; }

  // One row, its fields in the order of the package's Decision.
  py::tuple Row(py::ssize_t index) const {
    const auto count = static_cast<py::ssize_t>(size());
    if (index < 0) index += count;
    if (index < 0 || index >= count) throw py::index_error("decision index out of range");
    const auto row = static_cast<std::size_t>(index);
    const auto number = [](double value) -> py::object {
      if (std::isnan(value)) return py::none();
      return py::float_(value);
    };
    const auto sparse = [&](const std::vector<std::pair<std::size_t, double>>& values) {
      const auto at =
          std::lower_bound(values.begin(), values.end(), std::make_pair(row, -HUGE_VAL));
      if (at == values.end() || at->first != row) return py::object(py::none());
      return py::object(py::float_(at->second));
    };
    return py::make_tuple(Text(m_area.at(row)), Text(m_object.at(row)), Text(m_attribute.at(row)),
                          Text(m_oldValue[row]), Text(m_newValue[row]), Text(m_units.at(row)),
                          Text(m_currency.at(row)), Text(m_status.at(row)), sparse(m_lawValue),
                          sparse(m_limit), Text(m_note.at(row)), Text(m_oldUnits.at(row)),
                          number(m_oldNumber[row]), number(m_newNumber[row]),
                          number(m_exponent[row]), py::bool_(m_cost[row]));
  }

  // The columns for a DataFrame: the areas and objects as str, the other
  // texts, which repeat, as Categoricals, the numbers as float64 (NaN where
  // the row has none); the old and new texts only where the value is not a
  // number (a wire size, a text), None elsewhere. Each call gives arrays of
  // its own. Called with the GIL, which it lets go while the cells are
  // written.
  py::dict Columns(const py::module_& pandas) const {
    CellFills fills;
    const auto floats = [&](const Blocks<double>& values) {
      auto array = NewArray<double>(m_rows);
      fills.push_back([&values, out = array.mutable_data()] { values.CopyTo(out); });
      return array;
    };
    const auto scattered = [&](const std::vector<std::pair<std::size_t, double>>& values) {
      auto array = NewArray<double>(m_rows);
      fills.push_back([&values, rows = m_rows, out = array.mutable_data()] {
        std::fill(out, out + rows, kNone);
        for (const auto& [row, value] : values) out[row] = value;
      });
      return array;
    };
    auto area = m_area.Cells(fills);
    auto object = m_object.Cells(fills);
    auto oldText = m_oldText.Cells(m_rows, fills);
    auto newText = m_newText.Cells(m_rows, fills);
    const CodedTexts* coded[] = {&m_attribute, &m_oldUnits, &m_units,
                                 &m_currency,  &m_status,   &m_note};
    std::vector<py::array> codes;
    for (const CodedTexts* texts : coded) codes.push_back(texts->Codes(fills));
    auto oldValue = floats(m_oldNumber);
    auto newValue = floats(m_newNumber);
    auto lawValue = scattered(m_lawValue);
    auto limit = scattered(m_limit);
    auto exponent = floats(m_exponent);
    auto cost = NewArray<bool>(m_rows);
    fills.push_back([this, out = cost.mutable_data()] { m_cost.CopyTo(out); });
    {
      py::gil_scoped_release release;
      threads_each_part(fills.size(), static_cast<unsigned>(fills.size()),
                        [&](std::size_t part) { fills[part](); });
    }
    py::dict columns;
    columns["area"] = area.Taken(m_area);
    columns["object"] = object.Taken(m_object);
    columns["attribute"] = m_attribute.Categorical(pandas, codes[0]);
    columns["old_value"] = oldValue;
    columns["new_value"] = newValue;
    columns["old_units"] = m_oldUnits.Categorical(pandas, codes[1]);
    columns["units"] = m_units.Categorical(pandas, codes[2]);
    columns["currency"] = m_currency.Categorical(pandas, codes[3]);
    columns["status"] = m_status.Categorical(pandas, codes[4]);
    columns["law_value"] = lawValue;
    columns["limit"] = limit;
    columns["note"] = m_note.Categorical(pandas, codes[5]);
    columns["old_text"] = oldText.Taken();
    columns["new_text"] = newText.Taken();
    columns["exponent"] = exponent;
    columns["cost"] = cost;
    return columns;
  }

 private:
  std::size_t m_rows = 0;
  RunTexts m_area, m_object;
  CodedTexts m_attribute, m_units, m_currency, m_status, m_note, m_oldUnits;
  TextList m_oldValue, m_newValue;
  SparseTexts m_oldText, m_newText;
  Blocks<double> m_oldNumber, m_newNumber, m_exponent;
  Blocks<bool> m_cost;
  std::vector<std::pair<std::size_t, double>> m_lawValue, m_limit;  // (row, value), rows rising
};

py::tuple DecisionTuple(const zejob::Decision& d) {
  return py::make_tuple(Text(d.area), Text(d.object), Text(d.attribute), Text(d.oldValue),
                        Text(d.newValue), Text(d.units), Text(d.currency), Text(d.status),
                        Number(d.lawValue), Number(d.limit), Text(d.note), Text(d.oldUnits),
                        Number(d.oldNumber), Number(d.newNumber), Number(d.exponent),
                        py::bool_(d.cost));
}

py::list Decisions(const std::vector<zejob::Decision>& decisions) {
  py::list list;
  for (const auto& decision : decisions) list.append(DecisionTuple(decision));
  return list;
}

// The package's argument for a field of the description: its own name in
// lower case with underscores ("fromHz": "from_hz"), an area factor by its
// area's name, and the area factors' file as the area_factors it was given
// as.
std::string ArgumentName(std::string_view field, const zejob::Description& description) {
  constexpr std::string_view kAreaFactor = "areaFactors[";
  if (field == "areaFactorsFile") return "area_factors";
  if (field.starts_with(kAreaFactor) && field.ends_with("]")) {
    const std::string index(
        field.substr(kAreaFactor.size(), field.size() - kAreaFactor.size() - 1));
    char* end = nullptr;
    const unsigned long at = std::strtoul(index.c_str(), &end, 10);
    if (!index.empty() && *end == '\0' && at < description.areaFactors.size())
      return "area_factors['" + description.areaFactors[at].name + "']";
  }
  std::string name;
  for (const char c : field) {
    if (c >= 'A' && c <= 'Z') {
      name += '_';
      name += static_cast<char>(c - 'A' + 'a');
    } else {
      name += c;
    }
  }
  return name;
}

// A fault's line with the package's arguments. Two fields may be one
// argument (area_factors is a dict or a file), which a choice names once.
std::string FaultLine(zejob::Fault fault, const zejob::Description& description) {
  const auto nameOf = [&](std::string_view field) { return ArgumentName(field, description); };
  if (fault.form == zejob::FaultForm::kChoice) {
    std::vector<std::string> names;
    for (const auto& field : fault.choice) {
      std::string name = nameOf(field);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    fault.choice = std::move(names);
    return zejob::FaultLine(fault);
  }
  // A line that names its file only says which argument gave the file here.
  if (fault.form == zejob::FaultForm::kText && !fault.field.empty())
    return nameOf(fault.field) + ": " + zejob::FaultLine(fault);
  return zejob::FaultLine(fault, nameOf);
}

// Each fault as (argument, value, line), the line naming the argument.
py::list Faults(const std::vector<zejob::Fault>& faults, const zejob::Description& description) {
  py::list list;
  for (const auto& fault : faults)
    list.append(py::make_tuple(Text(ArgumentName(fault.field, description)), Text(fault.value),
                               Text(FaultLine(fault, description))));
  return list;
}

// The closest name a finding suggests, which its text ends with:
// " (did you mean `X`?)".
std::string Suggestion(std::string_view text) {
  constexpr std::string_view kOpen = "(did you mean `";
  constexpr std::string_view kClose = "`?)";
  if (!text.ends_with(kClose)) return {};
  const std::size_t open = text.rfind(kOpen);
  if (open == std::string_view::npos) return {};
  const std::size_t begin = open + kOpen.size();
  return std::string(text.substr(begin, text.size() - kClose.size() - begin));
}

py::list Findings(const std::vector<zejob::Finding>& findings) {
  py::list list;
  for (const auto& f : findings)
    list.append(py::make_tuple(PathBytes(f.file), f.line, Text(f.text), Text(Suggestion(f.text)),
                               f.unreached));
  return list;
}

py::list Texts(const std::vector<std::string>& texts) {
  py::list list;
  for (const auto& text : texts) list.append(Text(text));
  return list;
}

// What a job gave back, as plain Python values (the change table stays
// in columns, shared with the package's Result; so do the held and not
// reached rows and the findings, unless `lists`).
py::dict Outcome(const zejob::Result& result, const zejob::Description& description, bool lists) {
  py::dict outcome;
  outcome["status"] = result.status;
  outcome["faults"] = Faults(result.faults, description);
  outcome["project_name"] = Text(result.projectName);
  outcome["scenario_name"] = Text(result.scenarioName);
  if (lists) {
    outcome["findings"] = Findings(result.findings);
    outcome["held"] = Decisions(result.held);
    outcome["not_reached"] = Decisions(result.notReached);
  }
  py::list warnings;
  for (const auto& warning : result.warnings)
    warnings.append(Text(FaultLine(warning, description)));
  outcome["warnings"] = warnings;
  outcome["stream_factors"] = Text(result.streamFactors);
  py::list areas;
  for (const auto& a : result.areas)
    areas.append(py::make_tuple(Text(a.area), a.components, a.notReached, a.scaled, a.relocated,
                                a.held, a.deleted));
  outcome["areas"] = areas;
  py::list totals;
  for (const auto& t : result.totals)
    totals.append(
        py::make_tuple(Text(t.area), Text(t.attribute), Text(t.currency), t.before, t.after));
  outcome["totals"] = totals;
  outcome["held_lines"] = Texts(result.heldLines);
  outcome["error_lines"] = result.errorLines;
  outcome["areas_visited"] = result.areasVisited;
  outcome["components_visited"] = result.componentsVisited;
  outcome["card_lists"] = result.cardLists;
  outcome["cards"] = result.cards;
  outcome["run_record"] = Text(result.runRecord);
  const auto& p = result.paths;
  outcome["paths"] = py::make_tuple(
      PathBytes(p.jobFolder), PathBytes(p.project), PathBytes(p.report), PathBytes(p.errorReport),
      PathBytes(p.changes), PathBytes(p.runRecord), p.saved, p.temporary);
  outcome["load_seconds"] = result.loadSeconds;
  outcome["scale_seconds"] = result.scaleSeconds;
  outcome["save_seconds"] = result.saveSeconds;
  return outcome;
}

std::filesystem::path PathOf(const std::string& bytes) { return std::filesystem::path(bytes); }

std::optional<std::filesystem::path> PathOf(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return std::filesystem::path(*bytes);
}

// Calls into Python from the job's thread. The first exception a callable
// raises is kept and raised again once the job has ended (the job is not
// stopped halfway: the library finishes or undoes what it started); no
// callable is called after it.
class Callbacks {
 public:
  Callbacks(const zejob::Description& description, py::object message, py::object progress)
      : m_description(description),
        m_message(std::move(message)),
        m_progress(std::move(progress)) {}

  // The table takes each decision, without the GIL, on the library's
  // thread for the host's rows, from the batches the page's rows come in.
  zejob::Sinks Sinks(DecisionTable& table) {
    zejob::Sinks sinks;
    sinks.decisionView = [&table](const zejob::DecisionView& decision) { table.Add(decision); };
    if (!m_message.is_none()) {
      sinks.message = [this](std::string_view message) { Tell(message); };
      sinks.note = [this](std::string_view line) { Tell(line); };
      sinks.finding = [this](const zejob::Finding& finding) {
        Tell(zejob::FindingLine(finding, m_description.startFolder));
      };
      sinks.warning = [this](const zejob::Fault& warning) {
        Tell(FaultLine(warning, m_description));
      };
    }
    if (!m_progress.is_none()) {
      sinks.progress = [this](std::string_view stage, double fraction) {
        // Each stage's start and end are told, and between them steps of a
        // hundredth at least, so that a long job costs its callable little.
        Call(
            [&] {
              if (stage == m_stage && fraction < 1 && fraction - m_told < 0.01) return false;
              m_stage = stage;
              m_told = fraction;
              return true;
            },
            [&] { m_progress(Text(stage), fraction); });
      };
    }
    return sinks;
  }

  // With the GIL held.
  void RaiseKept() {
    if (m_raised) std::rethrow_exception(m_raised);
  }

 private:
  void Tell(std::string_view line) {
    Call([] { return true; }, [&] { m_message(Text(line)); });
  }

  // `wanted` decides, under the lock and without the GIL, whether `call`
  // is made.
  template <typename Wanted, typename F>
  void Call(Wanted&& wanted, F&& call) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_raised || !wanted()) return;
    py::gil_scoped_acquire gil;
    try {
      call();
    } catch (...) {
      m_raised = std::current_exception();
    }
  }

  const zejob::Description& m_description;
  py::object m_message;
  py::object m_progress;
  std::mutex m_mutex;  // the status window may tell progress from another thread
  std::exception_ptr m_raised;
  std::string m_stage;
  double m_told = 0;
};

// The rows a job's result lists beside its change table (the values held
// at a limit, the components no section reaches) and the rules check's
// findings, as the job gave them: each list becomes Python values when the
// package's Result is first asked for it, since a large plant has thousands
// of each, which a script may never look at.
struct Listed {
  std::vector<zejob::Decision> held, notReached;
  std::vector<zejob::Finding> findings;
};

// What a job keeps for Python: its outcome, its change table and its lists.
struct Job {
  py::dict outcome;
  std::shared_ptr<DecisionTable> table;
  std::shared_ptr<Listed> listed;
};

// Frees the project a job left on a thread of its own, so that the job's
// result comes back without waiting for it (a large one takes a good part
// of a second). The next job waits for it first, so that two projects are
// never held, and so does the interpreter's exit (the package's atexit).
// With one CPU, or no thread to be had, it is freed at once. Called without
// the GIL.
class ProjectFreer {
 public:
  ~ProjectFreer() { Wait(); }

  void Free(std::shared_ptr<CzeProject> project) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Join();
    if (process_cpu_count() > 1) {
      try {
        m_thread = std::thread([project = std::move(project)]() mutable { project.reset(); });
        return;
      } catch (const std::system_error&) {
      }
    }
    project.reset();
  }

  void Wait() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Join();
  }

 private:
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

  std::mutex m_mutex;
  std::thread m_thread;
};

ProjectFreer& Freer() {
  static ProjectFreer freer;
  return freer;
}

Job RunJob(const std::string& project, const std::string& rules, std::optional<double> factor,
           const std::vector<std::pair<std::string, std::int32_t>>& areaFactors,
           const std::optional<std::string>& areaFactorsFile,
           const std::optional<std::string>& output, bool dryRun, double cm, double mm,
           const std::string& fromHz, const std::string& toHz,
           const std::vector<std::string>& voltages, bool electrical,
           const std::string& wireSizeUnits, const std::vector<std::string>& cards,
           const std::vector<std::string>& areaCards, const std::optional<std::string>& cardLimits,
           bool strict, const std::string& program, const std::vector<std::string>& commandLine,
           py::object message, py::object progress) {
  zejob::Description description;
  description.project = PathOf(project);
  description.rules = PathOf(rules);
  description.factor = factor;
  for (const auto& [name, percent] : areaFactors)
    description.areaFactors.push_back({name, percent});
  description.areaFactorsFile = PathOf(areaFactorsFile);
  description.output = PathOf(output);
  description.dryRun = dryRun;
  description.cm = cm;
  description.mm = mm;
  description.fromHz = fromHz;
  description.toHz = toHz;
  description.voltages = voltages;
  description.electrical = electrical;
  description.wireSizeUnits = wireSizeUnits;
  description.cards = cards;
  description.areaCards = areaCards;
  description.cardLimits = PathOf(cardLimits);
  description.strict = strict;
  description.showErrors = true;  // the error list is a few lines; Result.held_lines
  description.program = program;
  description.commandLine = commandLine;
  // The rows come through the decision sink into columns, not as a vector
  // of Decision (a plant of 100,000 components has near a million).

  auto table = std::make_shared<DecisionTable>();
  Callbacks callbacks(description, std::move(message), std::move(progress));
  zejob::Result result;
  {
    // Other Python threads run meanwhile; a second job waits for this one
    // inside the library.
    py::gil_scoped_release release;
    Freer().Wait();
    result = zejob::Run(description, callbacks.Sinks(*table));
    Freer().Free(std::move(result.project));
  }
  callbacks.RaiseKept();
  py::dict outcome = Outcome(result, description, false);
  auto listed = std::make_shared<Listed>(
      Listed{std::move(result.held), std::move(result.notReached), std::move(result.findings)});
  return Job{std::move(outcome), std::move(table), std::move(listed)};
}

py::dict CheckRules(const std::string& project, const std::string& rules) {
  zejob::Result result;
  {
    py::gil_scoped_release release;
    result = zejob::CheckRules(PathOf(project), PathOf(rules));
    result.project.reset();
  }
  zejob::Description description;
  description.project = PathOf(project);
  description.rules = PathOf(rules);
  return Outcome(result, description, true);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The job library of ze_scale (use the ze_scale package, not this module).";
  m.attr("version") = ZE_SCALE_VERSION;

  py::class_<DecisionTable, std::shared_ptr<DecisionTable>>(m, "DecisionTable")
      .def("__len__", &DecisionTable::size)
      .def("row", &DecisionTable::Row, py::arg("index"))
      .def("columns", &DecisionTable::Columns, py::arg("pandas"));

  py::class_<Listed, std::shared_ptr<Listed>>(m, "Listed")
      .def("held", [](const Listed& listed) { return Decisions(listed.held); })
      .def("not_reached", [](const Listed& listed) { return Decisions(listed.notReached); })
      .def("findings", [](const Listed& listed) { return Findings(listed.findings); });

  py::class_<Job>(m, "Job")
      .def_readonly("outcome", &Job::outcome)
      .def_readonly("table", &Job::table)
      .def_readonly("listed", &Job::listed);

  m.def("run", &RunJob, py::arg("project"), py::arg("rules"), py::arg("factor"),
        py::arg("area_factors"), py::arg("area_factors_file"), py::arg("output"),
        py::arg("dry_run"), py::arg("cm"), py::arg("mm"), py::arg("from_hz"), py::arg("to_hz"),
        py::arg("voltages"), py::arg("electrical"), py::arg("wire_size_units"), py::arg("cards"),
        py::arg("area_cards"), py::arg("card_limits"), py::arg("strict"), py::arg("program"),
        py::arg("command_line"), py::arg("message"), py::arg("progress"));
  m.def("check_rules", &CheckRules, py::arg("project"), py::arg("rules"));
  m.def(
      "wait_for_freed", [] { Freer().Wait(); }, py::call_guard<py::gil_scoped_release>(),
      "Waits until the project of the last job is freed.");
}
