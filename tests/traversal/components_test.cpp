// The component traversal: item type codes, the handler chosen by the
// rules section, nozzles, installation bulks by factor, and the commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/scale_job.h"

namespace {

using nlohmann::json;
using zetest::ComponentName;
using zetest::ScaleJob;

// A project of one area holding the given components.
std::string OneArea(const json& components) {
  return json{{"format", "ze-project 1"},
              {"areas", json::array({{{"name", "AREA    ONE"}, {"components", components}}})}}
      .dump();
}

// Each section deletes an attribute named after itself, so the deleted
// record in the report shows which section was applied.
constexpr const char* kMarkerRules =
    "[A B]\nClass = C\nCpInAB = _delete_\n"
    "[Cost Known]\nCpInCostKnown = _delete_\n"
    "[cpum]\nCpInCpum = _delete_\n"
    "[ABC]\nCpInABC = _delete_\n"
    "[BCD]\nCpInBCD = _delete_\n"
    "[_Nozzles]\nCpInNozzles = _delete_\n";

TEST(ScaleOneComponent, ItemTypeCodeSelectsTheRulesSection) {
  struct Case {
    std::string name;
    const char* record;    // the component record
    const char* itemType;  // m_szItemType afterwards
    const char* applied;   // the section's record, empty when none applied
  };
  const Case cases[] = {
      // "+" and "-" become blanks; the class part "C" is in the "A B" section's classes.
      {ComponentName("A+B-C", "P-1"), "\nA B C|P-1\n", "A B C", "||CpInAB||deleted\n"},
      // A "C" code is looked up as "Cost Known", never by its short code
      // (section names are found without regard to case, so "cpum" is there).
      {ComponentName("CPUMP", "P-2"), "\nCPUMP|P-2\n", "Cost Known", "||CpInCostKnown||deleted\n"},
      {ComponentName("cpump", "P-3"), "\ncpump|P-3\n", "cpump", "||CpInCpum||deleted\n"},
      // A short name has no component name and no class part.
      {"ABC", "\nABC|\n", "ABC", "||CpInABC||deleted\n"},
      {ComponentName("DBCDE FG", "D-1"), "\nDBCDE FG|D-1\n", "DBCDE FG", "||CpInBCD||deleted\n"},
      {ComponentName("EBCD", "E-1"), "\nEBCD|E-1\n", "EBCD", "||CpInBCD||deleted\n"},
      // Blanks made at the end of the code stay in it.
      {ComponentName("XY-", "X-1"), "\nXY |X-1\n", "XY ", ""},
      // The class part "D" is not among the "A B" section's classes.
      {ComponentName("A+B-D", "P-4"), "\nA B D|P-4\n", "A B D", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleJob job(OneArea(json::array({{{"name", c.name}}})), kMarkerRules);
    auto component = job.Component("AREA    ONE", 0);
    ASSERT_TRUE(component);
    EXPECT_EQ(job.ctx.ScaleOneComponent(*component, 2.0), 1);
    EXPECT_STREQ(job.ctx.m_szItemType, c.itemType);
    EXPECT_EQ(job.Report(), std::string(c.record) + c.applied);
    EXPECT_EQ(job.StatusTexts(3),
              std::vector<std::string>{"Scaling up project component: " +
                                       (c.name.size() > 14 ? c.name.substr(14) : "")});
  }
}

// Names are UTF-8: the code, the class part and the short code are counted
// in characters, so that a letter such as "É" is never cut in two.
TEST(ScaleOneComponent, CountsTheCharactersOfNamesNotTheirBytes) {
  const char* rules =
      "[PUMPÉ]\nCpInPumpE = _delete_\n"
      "[ABCD]\nClass = EFGHIJKLMÜ\nCpInABCD = _delete_\n"
      "[ÉCH]\nCpInECH = _delete_\n";
  struct Case {
    std::string name;
    const char* itemType;  // m_szItemType afterwards, as the record shows it
    const char* own;       // the component name of the record and the status text
    const char* applied;
  };
  const Case cases[] = {
      // A code of 14 characters but 15 bytes.
      {"PUMPÉ         P-1", "PUMPÉ", "P-1", "||CpInPumpE||deleted\n"},
      // The 14th character is a two-byte letter; the class part ends with it.
      {"ABCDEFGHIJKLMÜX-1", "ABCDEFGHIJKLMÜ", "X-1", "||CpInABCD||deleted\n"},
      // The short code of a "D" code: its second to fourth characters.
      {"DÉCHE         D-1", "DÉCHE", "D-1", "||CpInECH||deleted\n"},
      {"ÉÉ", "ÉÉ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleJob job(OneArea(json::array({{{"name", c.name}}})), rules);
    auto component = job.Component("AREA    ONE", 0);
    ASSERT_TRUE(component);
    EXPECT_EQ(job.ctx.ScaleOneComponent(*component, 2.0), 1);
    EXPECT_STREQ(job.ctx.m_szItemType, c.itemType);
    EXPECT_EQ(job.Report(), "\n" + std::string(c.itemType) + "|" + c.own + "\n" + c.applied);
    EXPECT_EQ(job.StatusTexts(3),
              std::vector<std::string>{std::string("Scaling up project component: ") + c.own});
  }
}

TEST(ScaleOneComponent, SectionNameChoosesTheHandler) {
  // Tube data without an area, and an area with passes and length per
  // pass: the "HE 2" handler computes an area, the "HE 9" handler drops
  // the passes, the rules pass alone does neither.
  const json exchanger = {{"CpNumberShells", 1},
                          {"CpNumberTubesPerShell", 10},
                          {"CpTubeLengthExtended", {{"value", 10}, {"units", "FEET"}}},
                          {"CpTubeOutsideDiameter", {{"value", 0.1}, {"units", "FEET"}}}};
  const json bundle = {
      {"CpHeatTransferArea", 100}, {"CpNumberTubePasses", 2}, {"CpTubeLengthPerPass", 10}};
  const char* rules =
      "[HE 2]\nCpWeight = 1\n[rb 1]\nCpWeight = 1\n[he 9]\nCpWeight = 1\n"
      "[HE 3]\nCpWeight = 1\n";
  struct Case {
    const char* code;
    json attributes;
    bool areaComputed;
    bool passesKept;
  };
  const Case cases[] = {
      {"HE 2", exchanger, true, true}, {"RB 1", exchanger, true, true},
      {"he 2", exchanger, true, true}, {"HE 3", exchanger, false, true},
      {"HE 9", bundle, false, false},  {"he 9", bundle, false, false},
      {"He 9", bundle, false, false},  {"HE 3", bundle, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    json attributes = c.attributes;
    attributes["CpWeight"] = 10;
    ScaleJob job(OneArea(json::array(
                     {{{"name", ComponentName(c.code, "E-1")}, {"attributes", attributes}}})),
                 rules);
    auto component = job.Component("AREA    ONE", 0);
    job.ctx.ScaleOneComponent(*component, 2.0);
    EXPECT_EQ(ScaleJob::Number(*component, "CpWeight"), 20);
    EXPECT_EQ(ScaleJob::Number(*component, "CpHeatTransferArea").has_value(),
              c.areaComputed || c.attributes.contains("CpHeatTransferArea"));
    EXPECT_EQ(ScaleJob::Number(*component, "CpNumberTubePasses").has_value(),
              c.passesKept && c.attributes.contains("CpNumberTubePasses"));
  }
}

TEST(ScaleOneComponent, LibraryComponentScalesOnlyItsEntries) {
  const json component = {
      {"name", ComponentName("LIB", "PUMP SKID")},
      {"nozzles", true},
      {"attributes", {{"CpWeight", 10}}},
      {"bulks", json::array({{{"id", 7185}, {"attributes", json::object()}}})},
      {"ucl", json::array({{{"name", "ENTRY 1"}, {"attributes", {{"CpU", 3}}}}})}};
  ScaleJob job(OneArea(json::array({component})),
               "[LIB]\nCpU = 1\nCpWeight = 1\n[_Nozzles]\nCpInNozzles = _delete_\n");
  auto object = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.ScaleOneComponent(*object, 2.0), 1);
  // No nozzle rules, no bulks, and only the entry and the entry set (which
  // the platform names after its component) are committed.
  EXPECT_EQ(job.Report(), "\nLIB|PUMP SKID\n\nUCL|PUMP SKID|0\n\n||CpU|3.000000|6.000000|\n");
  EXPECT_EQ(ScaleJob::Number(*object, "CpWeight"), 10);
  EXPECT_EQ(job.project->CommittedNames(),
            (std::vector<std::string>{"ENTRY 1", object->ObjectName()}));
}

TEST(ScaleOneComponent, RecordsAttributesNozzlesAndBulksInOrderThenCommits) {
  const json component = {
      {"name", ComponentName("PUMP", "P-1")},
      {"nozzles", true},
      {"attributes", {{"CpWeight", 10}, {"CpNozzleCount", 4}}},
      {"bulks",
       json::array(
           {{{"id", 7115},
             {"attributes", json::object()},
             {"entries", json::array({{{"name", "PIPE 1"}, {"attributes", {{"CpB", 3}}}}})}}})}};
  ScaleJob job(OneArea(json::array({component})),
               "[PUMP]\nCpWeight = 1\n[_Nozzles]\nCpNozzleCount = 1\n[NB2]\nCpB = 1\n");
  auto object = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.ScaleOneComponent(*object, 2.0), 1);
  EXPECT_EQ(job.Report(),
            "\nPUMP|P-1\n"
            "\n||CpWeight|10.000000|20.000000|\n"
            "\n||CpNozzleCount|4.000000|8.000000|\n"
            "\n|NB2|0|7115\n"
            "\n||CpB|3.000000|6.000000|\n");
  ASSERT_FALSE(job.project->CommittedNames().empty());
  EXPECT_EQ(job.project->CommittedNames().back(), object->ObjectName());
}

TEST(ScaleOneComponent, NozzleRulesOnlyForComponentsThatCanHaveNozzles) {
  for (const bool nozzles : {true, false}) {
    SCOPED_TRACE(nozzles);
    // A code without a rules section still gets its nozzle rules.
    ScaleJob job(
        OneArea(json::array({{{"name", ComponentName("ZZZZ", "Z-1")}, {"nozzles", nozzles}}})),
        kMarkerRules);
    auto object = job.Component("AREA    ONE", 0);
    job.ctx.ScaleOneComponent(*object, 2.0);
    EXPECT_EQ(job.Report(),
              std::string("\nZZZZ|Z-1\n") + (nozzles ? "||CpInNozzles||deleted\n" : ""));
  }
}

// The bulk records of a report ("|NB2|0|7115", "|NB7|7185"), in order.
std::vector<std::string> BulkLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("|", 0) == 0 && line.rfind("||", 0) != 0) lines.push_back(line);
  }
  return lines;
}

TEST(ScaleOneComponent, InstallationBulksFollowTheFactor) {
  json bulks = json::array();
  for (const int id : {7115, 7135, 7145, 7175}) {
    bulks.push_back({{"id", id},
                     {"attributes", json::object()},
                     {"entries", json::array({{{"name", "E"}, {"attributes", json::object()}}})}});
  }
  for (const int id : {7155, 7165, 7185, 7195, 7205}) {
    bulks.push_back({{"id", id}, {"attributes", json::object()}});
  }
  const std::vector<std::string> all = {"|NB2|0|7115", "|NB32|0|7135", "|NB3|0|7145",
                                        "|NB4|7155",   "|NB5|7165",    "|NB6|0|7175",
                                        "|NB7|7185",   "|NB8|7195",    "|NB9|7205"};
  struct Case {
    double factor;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {2.0, all},
      {std::numeric_limits<double>::quiet_NaN(), all},
      {0.5, all},
      {1.0, {"|NB2|0|7115", "|NB7|7185"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    ScaleJob job(OneArea(json::array({{{"name", ComponentName("ZZZZ", "Z-1")}, {"bulks", bulks}}})),
                 "");
    auto object = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.ScaleOneComponent(*object, c.factor), 1);
    EXPECT_EQ(BulkLines(job.Report()), c.lines);
    // Without a rules section the component is still committed.
    ASSERT_FALSE(job.project->CommittedNames().empty());
    EXPECT_EQ(job.project->CommittedNames().back(), object->ObjectName());
  }
}

TEST(ScaleOneComponent, InvalidComponentIsLeftAlone) {
  ScaleJob job(OneArea(json::array()), kMarkerRules);
  CzeProjectObject missing("NO SUCH", kClassArea, *job.project, 0);
  EXPECT_EQ(job.ctx.ScaleOneComponent(missing, 2.0), 0);
  EXPECT_EQ(job.Report(), "");
  EXPECT_TRUE(job.status.writes.empty());
}

TEST(ScaleAreaComponents, SplitsTheAreaShareAmongItsComponents) {
  struct Case {
    int components;
    float step;
  };
  for (const Case c : {Case{4, 5.0f}, Case{0, 0.0f}, Case{1, 20.0f}}) {
    SCOPED_TRACE(c.components);
    json components = json::array();
    for (int i = 0; i < c.components; ++i) {
      components.push_back({{"name", ComponentName("ZZZZ", "Z-" + std::to_string(i))}});
    }
    ScaleJob job(OneArea(components), kMarkerRules);
    g_fAreaStep = 20;
    g_fComponentStep = 7;
    g_fProgress = 5;
    EXPECT_EQ(job.ctx.ScaleAreaComponents(*job.Area("AREA    ONE"), 2.0), 1);
    EXPECT_EQ(g_fComponentStep, c.step);
    // Every component advances the value by its step.
    EXPECT_FLOAT_EQ(g_fProgress, c.components == 0 ? 5.0f : 25.0f);
  }
}

TEST(ScaleAreaComponents, RefusesWhatIsNotAnArea) {
  ScaleJob job(OneArea(json::array({{{"name", ComponentName("ZZZZ", "Z-1")}}})), kMarkerRules);
  g_fComponentStep = 7;
  CzeProjectObject missing("AREA    NONE", kClassArea, *job.project, 0);
  EXPECT_EQ(job.ctx.ScaleAreaComponents(missing, 2.0), 0);
  // A component is valid but not of the area class.
  EXPECT_EQ(job.ctx.ScaleAreaComponents(*job.Component("AREA    ONE", 0), 2.0), 0);
  EXPECT_EQ(g_fComponentStep, 7.0f);
  EXPECT_EQ(job.Report(), "");
}

}  // namespace
