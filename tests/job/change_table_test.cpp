// The change table's pieces on their own: the decision relay hands every
// decision on with its texts whole after the module's own are gone, a CSV
// field is quoted, escaped and kept from being a formula in one go, a line
// is its fields as each is written, and the writer puts every line in the
// file in order, with its thread and without one.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "change_table.h"
#include "changes.h"
#include "values.h"

namespace {

// What an observer was told, with texts of its own.
struct Told {
  std::string area, component, name, attribute, note;
  std::string beforeText, beforeUnits, beforeCurrency, afterText, afterUnits, afterCurrency;
  double before = 0, after = 0, law = 0, limit = 0, exponent = 0;
  int status = 0, kind = 0;
  // present, hasNumber (before, after), hasLaw, hasLimit, hasExponent, cost, conversion
  unsigned flags = 0;
  auto Tie() const {
    return std::tie(area, component, name, attribute, note, beforeText, beforeUnits, beforeCurrency,
                    afterText, afterUnits, afterCurrency, before, after, law, limit, exponent,
                    status, kind, flags);
  }
  bool operator==(const Told& other) const { return Tie() == other.Tie(); }
};

unsigned FlagsOf(const ZeDecision& d) {
  const bool flags[] = {d.before.present, d.before.hasNumber, d.after.present, d.after.hasNumber,
                        d.hasLaw,         d.hasLimit,         d.hasExponent,   d.cost,
                        d.conversion};
  unsigned bits = 0;
  for (std::size_t i = 0; i < std::size(flags); ++i) bits |= flags[i] ? 1u << i : 0;
  return bits;
}

struct Recorder : IzeScaleObserver {
  std::vector<Told> told;
  void Decided(const ZeDecision& d) override {
    told.push_back({std::string(d.area), std::string(d.component), std::string(d.name),
                    std::string(d.attribute), std::string(d.note), std::string(d.before.text),
                    std::string(d.before.units), std::string(d.before.currency),
                    std::string(d.after.text), std::string(d.after.units),
                    std::string(d.after.currency), d.before.number, d.after.number, d.lawValue,
                    d.limit, d.exponent, static_cast<int>(d.status), static_cast<int>(d.kind),
                    FlagsOf(d)});
  }
};

// Several batches of decisions, objects of one to five values (their names
// repeat from one decision to the next, and then change), told from texts
// that are gone once each call returns; now and then a note longer than a
// batch's room for texts, in the middle of a batch. Every field of each
// decision comes as it was told, its flags each on and off.
TEST(DecisionRelayTest, EveryDecisionComesWithItsOwnTexts) {
  std::vector<Told> given;
  for (int i = 0; i < 5000; ++i) {
    const int object = i / (1 + i % 5);
    given.push_back(
        {"AREA " + std::to_string(object / 100), i % 7 ? "C-" + std::to_string(object) : "",
         "C-" + std::to_string(object) + " / bulk", "Cp" + std::to_string(i % 13),
         i % 997 == 500 ? std::string(70000 + i, 'n')
         : i % 11       ? ""
                        : "note " + std::to_string(i),
         i % 3 ? "" : "text " + std::to_string(i), i % 2 ? "GPM" : "", i % 6 ? "" : "EUR",
         i % 9 ? "" : "after " + std::to_string(i), "KW", i % 4 ? "" : "USD", i * 0.5, i * 1.5,
         i * 2.5, -i * 1.0, i % 3 * 0.25, i % 9, i % 5, static_cast<unsigned>(i * 37 % 512)});
  }
  Recorder recorder;
  {
    zecli::DecisionRelay relay(recorder);
    if (!relay.Threaded()) GTEST_SKIP() << "no second CPU";
    for (const Told& one : given) {
      auto copy = std::make_unique<Told>(one);
      ZeDecision decision;
      decision.area = copy->area;
      decision.component = copy->component;
      decision.name = copy->name;
      decision.attribute = copy->attribute;
      decision.note = copy->note;
      decision.before.text = copy->beforeText;
      decision.before.units = copy->beforeUnits;
      decision.before.currency = copy->beforeCurrency;
      decision.before.number = copy->before;
      decision.after.text = copy->afterText;
      decision.after.units = copy->afterUnits;
      decision.after.currency = copy->afterCurrency;
      decision.after.number = copy->after;
      decision.lawValue = copy->law;
      decision.limit = copy->limit;
      decision.exponent = copy->exponent;
      decision.status = static_cast<ZeDecisionStatus>(copy->status);
      decision.kind = static_cast<ZeObjectKind>(copy->kind);
      bool* const flags[] = {&decision.before.present, &decision.before.hasNumber,
                             &decision.after.present,  &decision.after.hasNumber,
                             &decision.hasLaw,         &decision.hasLimit,
                             &decision.hasExponent,    &decision.cost,
                             &decision.conversion};
      for (std::size_t f = 0; f < std::size(flags); ++f) *flags[f] = copy->flags >> f & 1;
      relay.Decided(decision);
    }
    relay.Finish();
  }
  ASSERT_EQ(recorder.told.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    ASSERT_TRUE(recorder.told[i] == given[i]) << "decision " << i;
  }
}

TEST(CsvFieldTest, QuotesEscapesAndFormulasAreDecidedTogether) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"P-101 A", "P-101 A"},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"\ttab", "\"'\ttab\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"-5", "-5"},
      {"-inf", "\"'-inf\""},
      {"=1+2", "\"'=1+2\""},
      {"@SUM(1)", "\"'@SUM(1)\""},
      // A control byte is written \xNN; a comma or quote beside it still
      // asks for quotes, and a blank it stood before no longer leads.
      {"\x1b[2J", "\\x1b[2J"},
      {"\x07,\"", "\"\\x07,\"\"\""},
      {"\x7f ", "\"\\x7f \""},
      {"=\x1b", "\"'=\\x1b\""},
      {"a long name with no mark at all in it", "a long name with no mark at all in it"},
  };
  for (const auto& [field, written] : cases) {
    std::string out = "x,";
    zecli::PutCsvField(out, field);
    EXPECT_EQ(out, "x," + written) << field;
  }
}

// The line the writer is to make of a row: its fields, each written on its
// own, with commas.
std::string LineOf(const zecli::ChangeRow& row) {
  std::string line;
  const auto number = [](const std::optional<double>& value) {
    return value ? zecli::ExactNumber(*value) : std::string();
  };
  const std::string fields[] = {row.area,
                                row.object,
                                row.attribute,
                                row.oldValue,
                                row.newValue,
                                row.oldUnits,
                                row.units,
                                row.currency,
                                std::string(zecli::StatusName(row.status)),
                                number(row.lawValue),
                                number(row.limit),
                                row.note};
  for (const auto& field : fields) {
    if (&field != fields) line += ',';
    zecli::PutCsvField(line, field);
  }
  return line + "\r\n";
}

zecli::ChangeRow Row(std::string area, std::string object, std::string attribute,
                     std::string oldValue, std::string newValue, std::string note = "") {
  zecli::ChangeRow row;
  row.area = std::move(area);
  row.object = std::move(object);
  row.attribute = std::move(attribute);
  row.oldValue = std::move(oldValue);
  row.newValue = std::move(newValue);
  row.units = row.oldUnits = "GPM";
  row.status = zecli::ChangeStatus::Scaled;
  row.note = std::move(note);
  return row;
}

// Rows in the order a job makes them: an area and an object that repeat
// (one of them in quotes), then a stream with no area; plain fields beside
// ones that need quotes, a ' or \xNN in any column, numbers of a held value
// (a negative one starts with '-' and is no formula), empty fields.
std::vector<zecli::ChangeRow> MixedRows() {
  std::vector<zecli::ChangeRow> rows = {
      Row("AREA 1", "P-101", "CpDesignFlow", "80", "98"),
      Row("AREA 1", "P-101", "CpHead", "-5", "-7.5"),
      Row("AREA 1", "P-101", "CpNote", "a,b", "say \"x\"", "two\r\nlines"),
      Row("AREA 1", "P-101, spare", "=1+2", "80", "98", "\x1b[2J"),
      Row("AREA 1", "P-101, spare", "CpDesignFlow", " lead", "trail ", "@SUM(1)"),
      Row("AREA \"2\"", "T-1", "CpVolume", "", "", ""),
      Row("AREA \"2\"", "T-1", "CpVolume", "1e+06", "1.5e+06", "\ttab"),
      Row("", "raw material Steam", "CpRate", "10", "15"),
  };
  rows[1].status = zecli::ChangeStatus::HeldMin;
  rows[1].lawValue = -7.25;
  rows[1].limit = -7.5;
  rows[5].status = zecli::ChangeStatus::Deleted;
  rows[5].units = rows[5].oldUnits = "";
  rows[6].currency = "USD";
  rows[6].status = zecli::ChangeStatus::HeldMax;
  rows[6].lawValue = 1.75e6;
  rows[6].limit = 1.5e6;
  return rows;
}

TEST(CsvLinesTest, ALineIsItsFieldsEachWrittenAsOnItsOwn) {
  // Twice over, so that the area and object kept from the row before meet
  // each row both as the next one and as the first of another object.
  const std::vector<zecli::ChangeRow> once = MixedRows();
  std::vector<zecli::ChangeRow> rows = once;
  rows.insert(rows.end(), once.begin(), once.end());
  zecli::CsvLines lines;
  std::string out = "before\r\n", expected = out;
  for (const auto& row : rows) {
    lines.Put(out, zecli::ViewOf(row));
    expected += LineOf(row);
  }
  EXPECT_EQ(out, expected);
  // And a few lines as a reader sees them.
  EXPECT_NE(out.find("\r\nAREA 1,P-101,CpHead,-5,-7.5,GPM,GPM,,held-min,-7.25,-7.5,\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\r\nAREA 1,\"P-101, spare\",\"'=1+2\",80,98,GPM,GPM,,scaled,,,\\x1b[2J\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\r\n,raw material Steam,CpRate,10,15,GPM,GPM,,scaled,,,\r\n"),
            std::string::npos);
}

// A line's fields are read some bytes at a time: a byte that asks for
// quotes or \xNN (or a comma inside a field) is found wherever it falls,
// in a block, across two or in the bytes after the last whole block; a tab
// inside a field and bytes past 0x7F ask nothing.
TEST(CsvLinesTest, EveryByteThatAsksIsFoundWhereverItFalls) {
  const std::string bytes[] = {",", "\"", "\r", "\n", "\x1b", "\x7f", "\x01", "\t", "\xc3\xa9"};
  zecli::CsvLines lines;
  for (const std::string& byte : bytes) {
    for (std::size_t at = 0; at < 40; ++at) {
      zecli::ChangeRow row;
      row.area = "AREA 1";
      row.object = "P-101";
      row.attribute = "CpDesignPressure";
      row.oldValue = "80";
      row.newValue = "98";
      row.units = row.oldUnits = "KPA";
      row.status = zecli::ChangeStatus::Scaled;
      // Inside the note, never at its ends, so that only the byte decides.
      row.note = "x" + std::string(at, 'n') + byte + "y";
      std::string out;
      lines.Put(out, zecli::ViewOf(row));
      EXPECT_EQ(out, LineOf(row)) << "byte " << static_cast<int>(byte[0]) << " at " << at;
    }
  }
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `body` with the process on one CPU (the writer then has no thread)
// or on all it had.
template <typename Body>
void OnCpus(bool one, Body body) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (one) {
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t single;
    CPU_ZERO(&single);
    CPU_SET(first, &single);
    ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
  }
  body();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Enough rows for many of the writer's batches, some longer than a batch.
TEST(ChangeTableWriterTest, PutsEveryLineInOrderWithItsThreadAndWithout) {
  std::vector<zecli::ChangeRow> rows;
  for (int i = 0; i < 1200; ++i) {
    for (auto row : MixedRows()) {
      row.object += " " + std::to_string(i / 3);
      if (i % 400 == 399) row.note = std::string(70000 + i, 'n');
      rows.push_back(std::move(row));
    }
  }
  std::string expected =
      "area,object,attribute,old_value,new_value,old_units,units,currency,status,law_value,limit,"
      "note\r\n";
  for (const auto& row : rows) expected += LineOf(row);
  const auto file = std::filesystem::temp_directory_path() /
                    ("ze-change-table-" + std::to_string(::getpid()) + ".csv");
  for (const bool one : {false, true}) {
    OnCpus(one, [&] {
      zecli::ChangeTableWriter writer(file, zecli::ChangesFormat::Csv);
      for (const auto& row : rows) writer.Write(row);
      std::string fault;
      EXPECT_TRUE(writer.Close(&fault)) << fault;
    });
    const std::string written = ReadAll(file);
    EXPECT_EQ(written.size(), expected.size()) << (one ? "one CPU" : "all CPUs");
    EXPECT_TRUE(written == expected) << (one ? "one CPU" : "all CPUs");
  }
  // JSON lines: one a row, in order.
  OnCpus(false, [&] {
    zecli::ChangeTableWriter writer(file, zecli::ChangesFormat::Json);
    for (const auto& row : rows) writer.Write(row);
    std::string fault;
    EXPECT_TRUE(writer.Close(&fault)) << fault;
  });
  std::istringstream json(ReadAll(file));
  std::size_t count = 0;
  for (std::string line; std::getline(json, line); ++count) {
    ASSERT_LT(count, rows.size());
    ASSERT_EQ(nlohmann::json::parse(line).at("object"), rows[count].object) << "line " << count;
  }
  EXPECT_EQ(count, rows.size());
  std::filesystem::remove(file);
}

// A file that takes nothing: the table is told as not written, with why,
// whether its lines went through the thread or not.
TEST(ChangeTableWriterTest, AFullDeviceIsAFaultNamingTheFile) {
  for (const bool one : {false, true}) {
    OnCpus(one, [&] {
      zecli::ChangeTableWriter writer("/dev/full", zecli::ChangesFormat::Csv);
      for (int i = 0; i < 2000; ++i) {
        for (const auto& row : MixedRows()) writer.Write(row);
      }
      std::string fault;
      EXPECT_FALSE(writer.Close(&fault));
      EXPECT_EQ(fault, "/dev/full: the change table cannot be written: No space left on device")
          << (one ? "one CPU" : "all CPUs");
    });
  }
}

}  // namespace
