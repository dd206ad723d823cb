// The change table's pieces on their own: the decision relay hands every
// decision on with its texts whole after the module's own are gone, and a
// CSV field is quoted, escaped and kept from being a formula in one go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "change_table.h"
#include "changes.h"

namespace {

// What an observer was told, with texts of its own.
struct Told {
  std::string area, component, name, attribute, note;
  std::string beforeText, beforeUnits, afterUnits, afterCurrency;
  double before = 0, after = 0;
  bool operator==(const Told& other) const {
    return std::tie(area, component, name, attribute, note, beforeText, beforeUnits, afterUnits,
                    afterCurrency, before, after) ==
           std::tie(other.area, other.component, other.name, other.attribute, other.note,
                    other.beforeText, other.beforeUnits, other.afterUnits, other.afterCurrency,
                    other.before, other.after);
  }
};

struct Recorder : IzeScaleObserver {
  std::vector<Told> told;
  void Decided(const ZeDecision& d) override {
    told.push_back({std::string(d.area), std::string(d.component), std::string(d.name),
                    std::string(d.attribute), std::string(d.note), std::string(d.before.text),
                    std::string(d.before.units), std::string(d.after.units),
                    std::string(d.after.currency), d.before.number, d.after.number});
  }
};

// Several batches of decisions, objects of one to five values (their names
// repeat from one decision to the next, and then change), told from texts
// that are gone once each call returns; now and then a note longer than a
// batch's room for texts, in the middle of a batch.
TEST(DecisionRelayTest, EveryDecisionComesWithItsOwnTexts) {
  std::vector<Told> given;
  for (int i = 0; i < 5000; ++i) {
    const int object = i / (1 + i % 5);
    given.push_back({"AREA " + std::to_string(object / 100),
                     i % 7 ? "C-" + std::to_string(object) : "",
                     "C-" + std::to_string(object) + " / bulk", "Cp" + std::to_string(i % 13),
                     i % 997 == 500 ? std::string(70000 + i, 'n')
                     : i % 11       ? ""
                                    : "note " + std::to_string(i),
                     i % 3 ? "" : "text " + std::to_string(i), i % 2 ? "GPM" : "", "KW",
                     i % 4 ? "" : "USD", i * 0.5, i * 1.5});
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
      decision.before.present = decision.after.present = true;
      decision.before.text = copy->beforeText;
      decision.before.units = copy->beforeUnits;
      decision.before.number = copy->before;
      decision.after.units = copy->afterUnits;
      decision.after.currency = copy->afterCurrency;
      decision.after.number = copy->after;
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

}  // namespace
