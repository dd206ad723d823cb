// Heat exchangers: the area from the tube bundle ("HE 2", "RB 1") and the
// number of tube passes ("HE 9"), before the rules pass.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/scale_job.h"

namespace {

using nlohmann::json;
using zetest::ComponentName;
using zetest::ScaleJob;

// Runs the two heat exchanger handlers on a single component and checks what they do to its
// attributes before the rules scale it. Project builds the component, with the template "HX"
// beside it as a second source for the tube diameter, and kTubes is the full bundle from which the
// cases take members away or replace them. UpdateHeatExchangeComponent may store an area computed
// from the bundle, and UpdateHeatExchangeComponent2 may drop the number of tube passes. The weight
// goes from 10 to 20 at factor 2 whenever the rules have run, whatever the handler did first. This
// value of pi is part of the expected areas.
constexpr double kPi = 3.1415926536;

json Feet(double value) { return {{"value", value}, {"units", "FEET"}}; }

// One component with the given attributes (and template, when named); the
// project holds the template "HX" with the given tube outside diameter slot.
std::string Project(const json& attributes, const char* templateName = nullptr,
                    const json& outsideDiameterSlot = json::object()) {
  json component = {{"name", ComponentName("HE 2", "E-1")}, {"attributes", attributes}};
  // Without a template name the component has no tie to "HX", although the project still holds
  // that template.
  if (templateName) component["template"] = templateName;
  return json{
      {"format", "ze-project 1"},
      {"areas", json::array({{{"name", "AREA    ONE"}, {"components", json::array({component})}}})},
      {"templates", json::array({{{"name", "HX"},
                                  {"slots", {{"CpTubeOutsideDiameter", outsideDiameterSlot}}}}})}}
      .dump();
}

// "HE 2" also scales a given area; "RB 1" leaves the area as the handler
// stored it. Both scale the weight, which shows that the rules ran.
constexpr const char* kRules =
    "[HE 2]\nCpHeatTransferArea = 1\nCpWeight = 1\n"
    "[RB 1]\nCpWeight = 1\n"
    "[HE 9]\nCpWeight = 1\n";

// Two shells of 10 tubes, each 1 foot across and 10 feet long, give 2 * 10 * 1 * 10 * pi, or 200 *
// pi square feet. No area is given here, so the handler has to compute one.
const json kTubes = {{"CpWeight", 10},
                     {"CpNumberShells", 2},
                     {"CpNumberTubesPerShell", 10},
                     {"CpTubeOutsideDiameter", Feet(1)},
                     {"CpTubeLengthExtended", Feet(10)}};

// Works on its own copy, so kTubes and the other shared attributes stay whole for the next case.
// Erasing a name that is absent changes nothing.
json Without(json attributes, const char* name) {
  attributes.erase(name);
  return attributes;
}

TEST(UpdateHeatExchangeComponent, StoresTheAreaOfTheTubeBundleInSquareFeet) {
  struct Case {
    const char* what;
    std::string project;
    double area;
  };
  // 12 and 120 inches are the same 1 and 10 feet, so the area must again be 200 * pi. In the
  // template case the default is the text "1" in inches, which makes the diameter 1/12 foot and
  // the area about 52.36.
  json inches = kTubes;
  inches["CpTubeOutsideDiameter"] = {{"value", 12}, {"units", "INCH"}};
  inches["CpTubeLengthExtended"] = {{"value", 120}, {"units", "INCH"}};
  const Case cases[] = {
      {"diameter and length in feet", Project(kTubes), 200 * kPi},
      {"diameter and length in inches", Project(inches), 200 * kPi},
      {"diameter from the template's default in inches",
       Project(Without(kTubes, "CpTubeOutsideDiameter"), "HX",
               {{"Units", "INCH"}, {"Default", "1"}}),
       2.0 * 10.0 * (1.0 / 12.0) * 10.0 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleJob job(c.project, kRules);
    auto component = job.Component("AREA    ONE", 0);
    // The section argument picks the rules; the component's own name says "HE 2" in every case.
    EXPECT_EQ(job.ctx.UpdateHeatExchangeComponent("RB 1", component.get(), 2.0), 1);
    // Must stop the test when there is no area, because the next line dereferences the optional.
    ASSERT_TRUE(ScaleJob::Number(*component, "CpHeatTransferArea"));
    EXPECT_NEAR(*ScaleJob::Number(*component, "CpHeatTransferArea"), c.area, 1e-9);
    EXPECT_EQ(ScaleJob::Units(*component, "CpHeatTransferArea"), "SF");
    EXPECT_EQ(ScaleJob::Number(*component, "CpWeight"), 20);
  }
}

TEST(UpdateHeatExchangeComponent, AreaIsThePlainProductWithTenDecimalPi) {
  ScaleJob job(Project(kTubes), kRules);
  auto component = job.Component("AREA    ONE", 0);
  job.ctx.UpdateHeatExchangeComponent("RB 1", component.get(), 2.0);
  // Compared without a tolerance, so both the constant and the arithmetic must match: with pi to
  // full double precision the area would differ by about 2e-9.
  EXPECT_EQ(ScaleJob::Number(*component, "CpHeatTransferArea"), 200 * 3.1415926536);
}

// The given 500 differs from the 628.3 that the tubes would yield, so 1000 shows that the given
// area was kept and then doubled by its rule.
TEST(UpdateHeatExchangeComponent, GivenAreaIsScaledNotRecomputed) {
  json given = kTubes;
  given["CpHeatTransferArea"] = 500;
  ScaleJob job(Project(given), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateHeatExchangeComponent("HE 2", component.get(), 2.0), 1);
  EXPECT_EQ(ScaleJob::Number(*component, "CpHeatTransferArea"), 1000);
}

// The tube data are complete, yet at factor 1 no area is stored and the weight stays at 10.
TEST(UpdateHeatExchangeComponent, FactorOneComputesNoArea) {
  ScaleJob job(Project(kTubes), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateHeatExchangeComponent("HE 2", component.get(), 1.0), 1);
  EXPECT_FALSE(ScaleJob::Number(*component, "CpHeatTransferArea"));
  EXPECT_EQ(ScaleJob::Number(*component, "CpWeight"), 10);
}

// An exchanger whose area cannot be computed is still scaled by its rules.
TEST(UpdateHeatExchangeComponent, WithoutAComputableAreaTheRulesStillRun) {
  struct Case {
    const char* what;
    std::string project;
  };
  const json noDiameter = Without(kTubes, "CpTubeOutsideDiameter");
  // The first three cases each lack one factor of the product. The others lack the diameter and
  // fail at successive steps of the fallback: no template named, no template of that name, no
  // default in the slot, a default that is not a number.
  const Case cases[] = {
      {"no number of shells", Project(Without(kTubes, "CpNumberShells"))},
      {"no tubes per shell", Project(Without(kTubes, "CpNumberTubesPerShell"))},
      {"no tube length", Project(Without(kTubes, "CpTubeLengthExtended"))},
      {"no diameter and no template", Project(noDiameter)},
      {"no diameter and a template of another name", Project(noDiameter, "OTHER")},
      {"no diameter and no default", Project(noDiameter, "HX", {{"Units", "INCH"}})},
      {"no diameter and a default that is no number",
       Project(noDiameter, "HX", {{"Units", "INCH"}, {"Default", "n/a"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleJob job(c.project, kRules);
    auto component = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.UpdateHeatExchangeComponent("HE 2", component.get(), 2.0), 1);
    EXPECT_FALSE(ScaleJob::Number(*component, "CpHeatTransferArea"));
    EXPECT_EQ(ScaleJob::Number(*component, "CpWeight"), 20);
    // The "HE 2" section also has a rule for the area, but with no area present it adds no line,
    // so the weight's line is the whole report.
    EXPECT_EQ(job.Report(), "\n||CpWeight|10.000000|20.000000|\n");
  }
}

// Tube data that cannot be read as numbers give no area (not an area of
// 0); the error report names the object and the value.
TEST(UpdateHeatExchangeComponent, TubeDataThatAreNotNumbersGiveNoAreaAndAnErrorLine) {
  // Two unreadable forms: a text that is no number, and an array where a value with units belongs.
  const std::pair<const char*, json> cases[] = {
      {"CpTubeOutsideDiameter", "N/A"},
      {"CpTubeLengthExtended", json::array({"10", "FEET"})},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    // A fresh copy for each case keeps the other tube data good, so the error can only concern the
    // value replaced here.
    json attributes = kTubes;
    attributes[name] = value;
    ScaleJob job(Project(attributes), kRules);
    auto component = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.UpdateHeatExchangeComponent("RB 1", component.get(), 2.0), 1);
    EXPECT_FALSE(ScaleJob::Number(*component, "CpHeatTransferArea"));
    EXPECT_EQ(job.Errors(), "\n" + ComponentName("HE 2", "E-1") + " " + name + " value " +
                                zetest::TextOf(*component, name) +
                                " cannot be read; the heat transfer area is not computed.\n");
    EXPECT_EQ(ScaleJob::Number(*component, "CpWeight"), 20);
  }
}

// The passes go only if area, passes and length per pass are all present and the factor is not 1;
// the last three cases each break one of these conditions and keep them.
TEST(UpdateHeatExchangeComponent2, DropsTubePassesWhenAreaPassesAndLengthAreGiven) {
  const json bundle = {{"CpWeight", 10},
                       {"CpHeatTransferArea", 100},
                       {"CpNumberTubePasses", 2},
                       {"CpTubeLengthPerPass", 10}};
  struct Case {
    const char* what;
    json attributes;
    double factor;
    bool passesKept;
  };
  const Case cases[] = {
      {"all three given", bundle, 2.0, false},
      {"no area", Without(bundle, "CpHeatTransferArea"), 2.0, true},
      {"no length per pass", Without(bundle, "CpTubeLengthPerPass"), 2.0, true},
      {"factor 1", bundle, 1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleJob job(Project(c.attributes), kRules);
    auto component = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.UpdateHeatExchangeComponent2("HE 9", component.get(), c.factor), 1);
    EXPECT_EQ(ScaleJob::Number(*component, "CpNumberTubePasses").has_value(), c.passesKept);
    // The rules run whether or not the passes were dropped; at factor 1 they leave the weight at
    // 10.
    EXPECT_EQ(ScaleJob::Number(*component, "CpWeight"), c.factor == 1.0 ? 10 : 20);
  }
}

}  // namespace
