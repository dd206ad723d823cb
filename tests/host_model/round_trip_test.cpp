// Saving writes back everything that was read: unknown members, the order of
// arrays and attributes, number forms and the currency facet.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "sample_project.h"
#include "support/test_support.h"
#include "zeapi.h"

namespace {

using Json = nlohmann::ordered_json;

// Members this version does not know, at every level of the file.
constexpr const char* kNewerFile = R"({
  "format": "ze-project 2",
  "generator": { "name": "planner", "build": [4, 1] },
  "project": "P",
  "areas": [
    { "name": "AREA    B", "colour": "red",
      "attributes": { "Zeta": 1, "alpha": 2.50, "Mid": { "value": 3, "units": "M", "note": "x" } },
      "components": [
        { "name": "C2", "attributes": { "b": "x", "a": ["2", "1"] },
          "bulks": [ { "id": 7115, "tag": null, "entries": [ { "name": "E2" }, { "name": "E1" } ] } ],
          "ucl": [ { "name": "U", "extra": {} } ] },
        { "name": "C1", "future": [1, "two", { "three": 3 }] }
      ] },
    { "name": "AREA    A" }
  ],
  "streams": [ { "name": "S", "flags": [true] } ],
  "simulator_cases": [ { "name": "Run1", "type": 4, "engine": "v9", "objects": [] } ],
  "configurations": [ { "class": 2211, "revision": 3 } ],
  "templates": [ { "name": "T", "author": "me", "slots": { "Z": { "Units": "M", "Hint": "h" } } } ],
  "history": [ "created", "scaled" ]
})";

TEST(RoundTrip, KeepsUnknownMembersAndEveryOrder) {
  auto project = zetest::LoadProject(kNewerFile);
  EXPECT_EQ(Json::parse(project->ToJson()), Json::parse(kNewerFile));  // order-sensitive
  EXPECT_FALSE(project->IsModified());
}

TEST(RoundTrip, ChangedFilesKeepWhatWasNotChanged) {
  auto project = zetest::LoadProject(kNewerFile);
  CzeProjectObject area("AREA    B", kClassArea, *project, 0);
  area.SetValue("MID", 4, "", 0);
  area.SetValue("New", "n", 0);

  Json expected = Json::parse(kNewerFile);
  expected["areas"][0]["attributes"]["Mid"]["value"] = 4;
  expected["areas"][0]["attributes"]["New"] = "n";
  const std::string saved = project->ToJson();
  EXPECT_EQ(Json::parse(saved), expected);

  // And it loads again as it was saved.
  auto again = zetest::LoadProject(saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ToJson(), saved);
}

TEST(RoundTrip, NamesAlikeButForOneByteStayApart) {
  // Names of every size up to three words, each after names that differ
  // from it in one byte only (its first, its middle, its last), each in an
  // object of its own (a name taken for another would not repeat in it),
  // as attributes and as members this version does not know.
  Json names = Json::array();
  Json components = Json::array();
  int number = 0;
  for (std::size_t size = 1; size <= 24; ++size) {
    std::string name;
    for (std::size_t i = 0; i < size; ++i) name += static_cast<char>('a' + i % 26);
    for (const std::size_t at : {std::size_t{0}, size / 2, size - 1, std::string::npos}) {
      std::string spelt = name;
      if (at != std::string::npos) spelt[at] = '0';
      names.push_back({{spelt, number}});
      components.push_back(
          {{"name", "C" + std::to_string(number)}, {"attributes", {{"X" + spelt, number}}}});
      ++number;
    }
  }
  const Json file = {{"areas", Json::array({{{"name", "A"}, {"components", components}}})},
                     {"names", names}};
  auto project = zetest::LoadProject(file.dump(2));
  ASSERT_TRUE(project);
  EXPECT_EQ(Json::parse(project->ToJson()), file);
}

TEST(RoundTrip, TheSampleSurvivesLoadAndSave) {
  auto project = zetest::LoadProject(zetest::kSampleProject);
  EXPECT_EQ(Json::parse(project->ToJson()), Json::parse(zetest::kSampleProject));
}

TEST(RoundTrip, NumbersAreWrittenInTheirShortestForm) {
  auto project = zetest::LoadProject(R"({"areas": [{"name": "A"}]})");
  CzeProjectObject area("A", kClassArea, *project, 0);
  area.SetValue("Whole", 1500.0, "", 0);
  area.SetValue("Tenth", 0.1, "", 0);
  area.SetValue("Third", 1.0 / 3.0, "", 0);
  const std::string saved = project->ToJson();
  EXPECT_NE(saved.find("\"Whole\": 1500,"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"Tenth\": 0.1,"), std::string::npos) << saved;
  const Json third = Json::parse(saved)["areas"][0]["attributes"]["Third"];
  EXPECT_EQ(third.get<double>(), 1.0 / 3.0);
}

}  // namespace
