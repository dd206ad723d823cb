// The decisions the module tells an observer: one for every value it
// decides, named by area and object, with the law's value, the limit kept
// and the rule's exponent; and a job told to an observer writes its
// reports byte for byte as one without.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context/decisions.h"
#include "support/scale_job.h"
#include "textnum32.h"

namespace {

using zetest::ScaleJob;

const char* StatusName(ZeDecisionStatus status) {
  switch (status) {
    case ZeDecisionStatus::kScaled:
      return "scaled";
    case ZeDecisionStatus::kHeldMin:
      return "held-min";
    case ZeDecisionStatus::kHeldMax:
      return "held-max";
    case ZeDecisionStatus::kDefaultAdded:
      return "default-added";
    case ZeDecisionStatus::kDeleted:
      return "deleted";
    case ZeDecisionStatus::kRelocated:
      return "relocated";
    case ZeDecisionStatus::kUnchanged:
      return "unchanged";
    case ZeDecisionStatus::kKept:
      return "kept";
    case ZeDecisionStatus::kNotScaled:
      break;
  }
  return "not-scaled";
}

std::string Number(double n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", n);
  return text;
}

std::string ValueText(const ZeDecisionValue& value) {
  if (!value.present) return "-";
  std::string text = value.hasNumber ? Number(value.number) : std::string(value.text);
  if (!value.units.empty()) text += " " + std::string(value.units);
  if (!value.currency.empty()) text += " $" + std::string(value.currency);
  return text;
}

// Each decision as one line: status, area, name, attribute, before -> after,
// and the law's value, the limit, the exponent and the flags where given.
class Recorder : public IzeScaleObserver {
 public:
  void Decided(const ZeDecision& d) override {
    std::string line = std::string(StatusName(d.status)) + "|" + std::string(d.area) + "|" +
                       std::string(d.name) + "|" + std::string(d.attribute) + "|" +
                       ValueText(d.before) + " -> " + ValueText(d.after);
    if (d.hasLaw) line += " law " + Number(d.lawValue);
    if (d.hasLimit) line += " limit " + Number(d.limit);
    if (d.hasExponent) line += " exp " + Number(d.exponent);
    if (d.cost) line += " cost";
    if (d.conversion) line += " conversion";
    if (!d.note.empty()) line += " (" + std::string(d.note) + ")";
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

constexpr const char* kRules =
    "[AREA]\nCpAreaLength = 0.5\n"
    "[_Nozzles]\nCpInletNozzleDiameter = 0.5, _pipe_diameter_\n"
    "[CP]\nClass = CENTRIF\nCpLiquidFlowRate = 1\nCpDriverPower = 1\nCpTotalCost = 0.6\n"
    "CpEquipmentWeight = _delete_\nCpHeadRise = 0.5\nCpMaterial = 1\nCpSpeed = -1\n"
    "[NB7]\nCpCableLength = 0.8\n";

// An area with a pump (with a nozzle diameter and an electrical bulk) and a
// component that no section reaches; a stream and a raw material.
constexpr const char* kPlant = R"({
  "format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
  "areas": [{"name": "AREA    ONE",
    "attributes": {"CpAreaLength": {"value": 80, "units": "FEET"}},
    "components": [
      {"name": "DCP CENTRIF   P-1", "template": "PUMP", "nozzles": true,
       "attributes": {
         "CpLiquidFlowRate": {"value": 6650, "units": "GPM"},
         "CpDriverPower": {"value": 40, "units": "HP"},
         "CpTotalCost": {"value": 28500, "units": "USD"},
         "CpEquipmentWeight": {"value": 900, "units": "LB"},
         "CpMaterial": "SS316",
         "CpSpeed": {"value": 100, "units": "RPM"},
         "CpInletNozzleDiameter": {"value": 6, "units": "INCH"}},
       "bulks": [{"id": 7185, "template": "NB7 ELEC", "attributes": {
         "CpCableLength": {"value": 100, "units": "FEET"}}}]},
      {"name": "XYZ UNKNOWN   U-1", "attributes": {"CpWeight": 5}}]}],
  "streams": [{"name": "S-1", "attributes": {"Total Mass Flow": {"value": 1000, "units": "LB/H"}}}],
  "configurations": [{"class": 1805, "entries": [
    {"name": "FEED", "attributes": {"Rate": 200, "Description": "Feed"}}]}],
  "templates": [{"name": "PUMP", "slots": {
    "CpLiquidFlowRate": {"Min": "3325", "Units": "GPM"},
    "CpHeadRise": {"Default": "100", "Units": "FEET"},
    "CpSpeed": {"Max": "150"}}}]
})";

TEST(DecisionsTest, AScaledJobTellsEveryValueItDecides) {
  ScaleJob job(kPlant, kRules);
  Recorder recorder;
  job.ctx.m_pObserver = &recorder;
  job.ctx.Scale(0.5, 1, 1, "60", "60", 1, CStrList(), 0);

  const std::string pump = "DCP CENTRIF   P-1";
  const std::string area = "AREA    ONE";
  EXPECT_EQ(
      recorder.lines,
      (std::vector<std::string>{
          "scaled|" + area + "|" + area + "|CpAreaLength|80 FEET -> 56.6 FEET law 56.6 exp 0.5",
          "unchanged|" + area + "|" + pump + "|CpDriverPower|40 HP -> 40 HP conversion",
          // The law's power gives a shade under 3325, which three
          // figures make 3320: below the minimum, which is kept.
          "held-min|" + area + "|" + pump +
              "|CpLiquidFlowRate|6650 GPM -> 3325 GPM law 3320 limit 3325 exp 1",
          "scaled|" + area + "|" + pump + "|CpDriverPower|40 HP -> 20 HP law 20 exp 1",
          // The cost's currency is recorded before the law.
          "default-added|" + area + "|" + pump +
              "|CpMaterialCurrencyUnit|- -> USD (the currency of the object's costs)",
          "scaled|" + area + "|" + pump +
              "|CpTotalCost|28500 USD -> 18800 USD $USD law 18800 exp 0.6 cost",
          "deleted|" + area + "|" + pump + "|CpEquipmentWeight|900 LB -> -",
          "default-added|" + area + "|" + pump + "|CpHeadRise|- -> 70.7 FEET law 70.7 exp 0.5",
          "unchanged|" + area + "|" + pump + "|CpMaterial|SS316 -> SS316",
          // Above the maximum from a value within it: the old value stays.
          "held-max|" + area + "|" + pump + "|CpSpeed|100 RPM -> 100 RPM law 200 limit 150 exp -1",
          "unchanged|" + area + "|" + pump + "|CpDriverPower|20 HP -> 20 HP conversion",
          "scaled|" + area + "|" + pump + "|CpInletNozzleDiameter|6 INCH -> 5 INCH law 5 exp 0.5",
          "scaled|" + area + "|" + pump +
              " / NB7|CpCableLength|100 FEET -> 57.4 FEET law 57.4 exp 0.8",
          "not-scaled|" + area +
              "|XYZ UNKNOWN   U-1||- -> - (no rules section for item type \"XYZ UNKNOWN\")",
          "scaled||S-1|Total Mass Flow|1000 LB/H -> 500 LB/H law 500 exp 1",
          "scaled||FEED|Rate|200 -> 100 law 100 exp 1",
      }));
}

TEST(DecisionsTest, RelocationTellsConversionsAndRelocatedValues) {
  ScaleJob job(kPlant, kRules);
  Recorder recorder;
  job.ctx.m_pObserver = &recorder;
  job.ctx.Scale(1, 1, 1.2, "60", "50", 1, CStrList(), 0);

  const std::string pump = "|AREA    ONE|DCP CENTRIF   P-1|";
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{
                "relocated" + pump + "CpDriverPower|40 HP -> 30 KW conversion",
                "relocated" + pump + "CpLiquidFlowRate|6650 GPM -> 6650 GPM",
                "relocated" + pump + "CpDriverPower|30 KW -> 30 KW",
                "default-added" + pump +
                    "CpMaterialCurrencyUnit|- -> USD (the currency of the object's costs)",
                "relocated" + pump + "CpTotalCost|28500 USD -> 28500 USD $USD cost",
                "relocated" + pump + "CpEquipmentWeight|900 LB -> 900 LB",
                "unchanged" + pump + "CpMaterial|SS316 -> SS316",
                "relocated" + pump + "CpSpeed|100 RPM -> 100 RPM",
                // The nozzle pass converts again: the power is in KW already.
                "unchanged" + pump + "CpDriverPower|30 KW -> 30 KW conversion",
                "relocated" + pump + "CpInletNozzleDiameter|6 INCH -> 6 INCH",
                "relocated|AREA    ONE|DCP CENTRIF   P-1 / NB7|CpCableLength|100 FEET -> 100 FEET",
                "not-scaled|AREA    ONE|XYZ UNKNOWN   U-1||- -> - (no rules section for item type "
                "\"XYZ UNKNOWN\")",
            }));
}

// Every other value the passes write is told: the buried configuration
// that follows a ductile iron diameter across 14 (both ways, and not when
// it stays on its side), and the currency unit that a cost records, which
// is told as unchanged when it held that currency already and as
// relocated when it held another.
TEST(DecisionsTest, TheBuriedConfigurationAndTheCurrencyUnitAreTold) {
  constexpr const char* plant = R"({
    "format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
    "areas": [{"name": "AREA    ONE", "components": [
      {"name": "UGP DUCTILE   CW-1", "attributes": {
         "CpPipeDiameter": {"value": 10, "units": "INCH"}, "CpBuriedConfiguration": "TYPE 1",
         "CpTotalCost": {"value": 1000, "units": "USD"}, "CpMaterialCurrencyUnit": "USD"}},
      {"name": "UGP DUCTILE   CW-2", "attributes": {
         "CpPipeDiameter": {"value": 20, "units": "INCH"}, "CpBuriedConfiguration": "TYPE 2",
         "CpQuotedCost": {"value": 500, "units": "EUR"}, "CpMaterialCurrencyUnit": "USD"}},
      {"name": "UGP DUCTILE   CW-3", "attributes": {
         "CpPipeDiameter": {"value": 4, "units": "INCH"},
         "CpBuriedConfiguration": "TYPE 1"}}]}]
  })";
  // A relocation passes over costs unless the MM factor or the CM factor
  // differs from 1.
  const auto told = [&](double factor, const char* attribute) {
    ScaleJob job(plant, "[UGP]\nCpPipeDiameter = 0.45, _di_pipe_diameter_\nCpTotalCost = 1\n");
    Recorder recorder;
    job.ctx.m_pObserver = &recorder;
    job.ctx.Scale(factor, 1, 1.1, "60", "60", 1, CStrList(), 0);
    std::vector<std::string> lines;
    for (const std::string& line : recorder.lines) {
      if (line.find(attribute) != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  const std::string area = "|AREA    ONE|UGP DUCTILE   CW-";
  // 10 x 4^0.45 is 18.6; 20 x 0.25^0.45 is 10.7; 4 x 2^0.45 stays below 14.
  EXPECT_EQ(told(4, "CpBuriedConfiguration"),
            (std::vector<std::string>{"scaled" + area +
                                      "1|CpBuriedConfiguration|TYPE 1 -> TYPE 2 "
                                      "(the scaled diameter crossed 14)"}));
  EXPECT_EQ(told(0.25, "CpBuriedConfiguration"),
            (std::vector<std::string>{"scaled" + area +
                                      "2|CpBuriedConfiguration|TYPE 2 -> TYPE 1 "
                                      "(the scaled diameter crossed 14)"}));
  EXPECT_EQ(told(2, "CpBuriedConfiguration"), std::vector<std::string>());
  const std::vector<std::string> currency = {
      "unchanged" + area + "1|CpMaterialCurrencyUnit|USD -> USD",
      "relocated" + area +
          "2|CpMaterialCurrencyUnit|USD -> EUR (the currency of the object's costs)"};
  EXPECT_EQ(told(2, "CpMaterialCurrencyUnit"), currency);
  EXPECT_EQ(told(1, "CpMaterialCurrencyUnit"), currency);
}

// The currency unit told after a cost records its currency is the value
// the object then holds, whatever it held before (nothing, a text, a
// number, a number with units) and whether or not the currency reads as a
// number.
TEST(DecisionsTest, TheCurrencyUnitToldIsTheValueHeldAfter) {
  struct Case {
    const char* before;  // the attribute's JSON, or empty for none
    const char* currency;
    const char* told;
  };
  const Case cases[] = {
      {"", "USD", "default-added|- -> USD"},
      {R"("USD")", "USD", "unchanged|USD -> USD"},
      {R"("USD")", "EUR", "relocated|USD -> EUR"},
      {"7", "EUR", "relocated|7 -> EUR"},
      {R"({"value": 7, "units": "X"})", "EUR", "relocated|7 X -> EUR"},
      {"", "1.50", "default-added|- -> 1.5"},
      {R"("USD")", "1.50", "relocated|USD -> 1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " / " + c.currency);
    std::string attributes =
        R"("CpTotalCost": {"value": 1000, "units": ")" + std::string(c.currency) + R"("})";
    if (*c.before) attributes += R"(, "CpMaterialCurrencyUnit": )" + std::string(c.before);
    const std::string plant = R"({"format": "ze-project 1", "project": "PLANT",
      "scenario": "BASE", "areas": [{"name": "AREA    ONE", "components": [
      {"name": "UGP DUCTILE   CW-1", "attributes": {)" +
                              attributes + "}}]}]}";
    ScaleJob job(plant, "[UGP]\nCpTotalCost = 1\n");
    Recorder recorder;
    job.ctx.m_pObserver = &recorder;
    job.ctx.Scale(2, 1, 1, "60", "60", 1, CStrList(), 0);
    std::string told;
    for (const std::string& line : recorder.lines) {
      if (line.find("|CpMaterialCurrencyUnit|") == std::string::npos) continue;
      const std::size_t status = line.find('|');
      const std::size_t values = line.find("|CpMaterialCurrencyUnit|") + 24;
      told = line.substr(0, status + 1) + line.substr(values, line.find(" (", values) - values);
    }
    EXPECT_EQ(told, c.told);
    zescale::DecisionValue held;
    held.Read(*job.Component("AREA    ONE"), "CpMaterialCurrencyUnit");
    EXPECT_EQ(told.substr(told.find(" -> ") + 4), ValueText(held.Value()));
  }
}

// The same job with and without an observer: the same reports, the same
// project.
TEST(DecisionsTest, AnObserverChangesNoReportAndNoValue) {
  struct Run {
    std::string report, errors;
    std::vector<std::string> values;
  };
  const auto run = [](bool observed, double factor) {
    ScaleJob job(kPlant, kRules);
    Recorder recorder;
    if (observed) job.ctx.m_pObserver = &recorder;
    job.ctx.Scale(factor, 1.1, 1.2, "60", "50", 1, CStrList(), 1);
    Run result{job.ReportAfterTime(), job.Errors(), {}};
    auto pump = job.Component("AREA    ONE");
    for (const char* name : {"CpLiquidFlowRate", "CpDriverPower", "CpTotalCost",
                             "CpEquipmentWeight", "CpHeadRise", "CpSpeed"}) {
      result.values.push_back(zetest::TextOf(*pump, name));
    }
    EXPECT_EQ(observed, !recorder.lines.empty());
    return result;
  };
  for (const double factor : {0.5, 1.0, 2.0}) {
    const Run plain = run(false, factor);
    const Run observed = run(true, factor);
    EXPECT_EQ(plain.report, observed.report) << factor;
    EXPECT_EQ(plain.errors, observed.errors) << factor;
    EXPECT_EQ(plain.values, observed.values) << factor;
  }
}

TEST(DecisionsTest, ACardTellsItsOldAndNewText) {
  ScaleJob job(kPlant, kRules);
  Recorder recorder;
  job.ctx.m_pObserver = &recorder;
  char oldCard[512] = "";
  char newCard[512] = "";
  std::snprintf(oldCard, sizeof oldCard, "U06%37s1000", "");
  job.ctx.ScaleUCards(oldCard, newCard, 2.0);
  std::snprintf(oldCard, sizeof oldCard, "U06%37s    ", "");
  job.ctx.ScaleUCards(oldCard, newCard, 2.0);
  ASSERT_EQ(recorder.lines.size(), 2u);
  EXPECT_EQ(recorder.lines[0].rfind("scaled||||U06", 0), 0u) << recorder.lines[0];
  EXPECT_NE(recorder.lines[0].find("1000 -> U06"), std::string::npos) << recorder.lines[0];
  EXPECT_NE(recorder.lines[0].find("1230"), std::string::npos) << recorder.lines[0];
  // Blanks that extend a card to its width change nothing.
  EXPECT_EQ(recorder.lines[1].rfind("unchanged||||U06", 0), 0u) << recorder.lines[1];
}

}  // namespace
