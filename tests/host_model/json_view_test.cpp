// The project's JSON read in the model, as it is now and as it was loaded:
// every kind of change (a value set, a member added or removed, a history
// appended) leaves the as-loaded view as the file had it, also through views
// taken before the change.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "support/test_support.h"
#include "zeapi.h"

namespace {

constexpr const char* kProject = R"({
  "areas": [
    {
      "name": "AREA    ONE",
      "class": 155,
      "attributes": {
        "Flow": {"value": 1.50, "units": "GPM"},
        "Count": 3,
        "Label": "caf\u00e9",
        "Gone": "soon",
        "List": ["a", "b", "c"]
      }
    }
  ]
})";

using Type = CzeJsonValue::Type;

CzeJsonValue Attributes(const CzeJsonValue& root) {
  return root.Find("areas")[0].Find("attributes");
}

TEST(JsonView, AsLoadedKeepsTheFileWhileNowShowsEveryChange) {
  auto project = zetest::LoadProject(kProject);
  const CzeJsonValue loaded = project->JsonView(true);
  const CzeJsonValue heldBefore = Attributes(loaded).Find("Flow").Find("value");
  {
    CzeProjectObject area("AREA    ONE", kClassArea, *project, 0);
    ASSERT_TRUE(area.IsValid());
    ASSERT_TRUE(area.SetValue("Flow", 2.25, "GPM", 0));
    ASSERT_TRUE(area.SetValue("Count", 7.0, "", 0));
    ASSERT_TRUE(area.SetValue("Label", "plain", 0));
    ASSERT_TRUE(area.SetValue("Added", "new", 0));
    ASSERT_TRUE(area.DeleteAttribute("Gone"));
  }
  ASSERT_TRUE(project->AppendJson("scaling_history", R"({"factor": 1.5})"));

  const CzeJsonValue before = Attributes(project->JsonView(true));
  const CzeJsonValue now = Attributes(project->JsonView(false));
  EXPECT_EQ(before.Find("Flow").Find("value").Number(), 1.5);
  EXPECT_EQ(heldBefore.Number(), 1.5);
  EXPECT_EQ(now.Find("Flow").Find("value").Number(), 2.25);
  EXPECT_EQ(before.Find("Count").GetType(), Type::Integer);
  EXPECT_EQ(before.Find("Count").Integer(), 3);
  EXPECT_EQ(now.Find("Count").Number(), 7);
  EXPECT_EQ(before.Find("Label").Text(), "caf\xC3\xA9");
  EXPECT_EQ(now.Find("Label").Text(), "plain");
  EXPECT_FALSE(before.Find("Added").Exists());
  EXPECT_EQ(now.Find("Added").Text(), "new");
  EXPECT_EQ(before.Find("Gone").Text(), "soon");
  EXPECT_FALSE(now.Find("Gone").Exists());
  EXPECT_EQ(before.Size(), 5u);
  EXPECT_EQ(now.Size(), 5u);
  EXPECT_EQ(before[4].Key(), "List");
  EXPECT_EQ(before.Find("List").Size(), 3u);
  EXPECT_EQ(before.Find("List")[2].Text(), "c");
  EXPECT_FALSE(loaded.Find("scaling_history").Exists());
  EXPECT_EQ(project->JsonView(false).Find("scaling_history")[0].Find("factor").Number(), 1.5);
}

// Once the project keeps no more, what changes shows as it is in the view
// as loaded too, while what was kept before still reads as the file had it,
// a member removed afterwards included; the save writes what is now.
TEST(JsonView, AfterStopKeepingLaterChangesShowAsTheyAre) {
  auto project = zetest::LoadProject(kProject);
  CzeProjectObject area("AREA    ONE", kClassArea, *project, 0);
  ASSERT_TRUE(area.SetValue("Count", 7.0, "", 0));
  ASSERT_TRUE(area.DeleteAttribute("Gone"));
  project->StopKeepingAsLoaded();
  ASSERT_TRUE(area.SetValue("Flow", 2.25, "GPM", 0));
  ASSERT_TRUE(area.SetValue("Added", "new", 0));
  ASSERT_TRUE(area.DeleteAttribute("Count"));

  const CzeJsonValue before = Attributes(project->JsonView(true));
  EXPECT_EQ(before.Find("Count").Integer(), 3);
  EXPECT_EQ(before.Find("Gone").Text(), "soon");
  EXPECT_EQ(before.Size(), 5u);
  EXPECT_EQ(before.Find("Flow").Find("value").Number(), 2.25);
  const CzeJsonValue now = Attributes(project->JsonView(false));
  EXPECT_FALSE(now.Find("Count").Exists());
  EXPECT_EQ(now.Find("Added").Text(), "new");
  const std::string saved = project->ToJson();
  EXPECT_NE(saved.find("\"value\": 2.25"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Count"), std::string::npos) << saved;
}

// A number of the file changed twice, the second time into a text, and a
// member added and then removed: the state as loaded is still the file's,
// and the save writes only what is now.
TEST(JsonView, ChangedAgainAndAgainIsStillAsLoaded) {
  auto project = zetest::LoadProject(kProject);
  {
    CzeProjectObject area("AREA    ONE", kClassArea, *project, 0);
    ASSERT_TRUE(area.SetValue("Count", 7.0, "", 0));
    ASSERT_TRUE(area.SetValue("Count", 8.5, "", 0));
    ASSERT_TRUE(area.SetValue("Count", "many", 0));
    ASSERT_TRUE(area.SetValue("Flow", 9.0, "GPM", 0));
    ASSERT_TRUE(area.SetValue("Extra", 1.0, "", 0));
    ASSERT_TRUE(area.DeleteAttribute("Extra"));
  }
  const CzeJsonValue before = Attributes(project->JsonView(true));
  EXPECT_EQ(before.Find("Count").GetType(), Type::Integer);
  EXPECT_EQ(before.Find("Count").Integer(), 3);
  EXPECT_EQ(before.Find("Flow").Find("value").GetType(), Type::Float);
  EXPECT_EQ(before.Find("Flow").Find("value").Number(), 1.5);
  EXPECT_FALSE(before.Find("Extra").Exists());
  const std::string saved = project->ToJson();
  EXPECT_NE(saved.find("\"Count\": \"many\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"value\": 9"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("1.50"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Extra"), std::string::npos) << saved;
}

// Containers as loaded and now read the same children until a member is
// added or removed; a value's Now() reads what the project holds now.
TEST(JsonView, SameItemsUntilAMemberIsAddedOrRemoved) {
  auto project = zetest::LoadProject(kProject);
  const auto same = [&](const char* name) {
    const CzeJsonValue before = Attributes(project->JsonView(true)).Find(name);
    return before.SameItems(Attributes(project->JsonView(false)).Find(name));
  };
  const auto attributesSame = [&] {
    return Attributes(project->JsonView(true)).SameItems(Attributes(project->JsonView(false)));
  };
  CzeProjectObject area("AREA    ONE", kClassArea, *project, 0);
  ASSERT_TRUE(area.IsValid());
  EXPECT_TRUE(attributesSame());
  ASSERT_TRUE(area.SetValue("Flow", 2.25, "GPM", 0));
  EXPECT_TRUE(attributesSame());  // a member's value changed, not the members
  EXPECT_TRUE(same("Flow"));
  const CzeJsonValue flow = Attributes(project->JsonView(true)).Find("Flow").Find("value");
  EXPECT_EQ(flow.Number(), 1.5);
  EXPECT_EQ(flow.Now().Number(), 2.25);
  EXPECT_FALSE(same("Count"));  // not a container
  ASSERT_TRUE(area.SetValue("Added", "new", 0));
  EXPECT_FALSE(attributesSame());
  EXPECT_TRUE(same("List"));
  ASSERT_TRUE(area.DeleteAttribute("Added"));
  EXPECT_FALSE(attributesSame());  // the same names again, in a list of their own
  EXPECT_FALSE(Attributes(project->JsonView(true)).SameItems(CzeJsonValue()));
}

// An object that gains members again and again (new slots each time its
// slots are full) and loses one, and an object that gains a member and is
// then replaced by a text: as loaded both are the file's, through views
// taken before the changes and after.
TEST(JsonView, AsLoadedSurvivesObjectsGrowingAndReplaced) {
  auto project = zetest::LoadProject(R"({"areas": [{"name": "A", "attributes": {
      "Length": {"value": 1.5}, "Count": 3, "Label": "x"}}]})");
  const CzeJsonValue held = Attributes(project->JsonView(true));
  const CzeJsonValue heldLength = held.Find("Length");
  EXPECT_EQ(held.Size(), 3u);
  EXPECT_EQ(heldLength.Size(), 1u);
  CzeProjectObject area("A", kClassArea, *project, 0);
  const auto asLoaded = [&](const CzeJsonValue& attributes) {
    EXPECT_EQ(attributes.Size(), 3u);
    EXPECT_EQ(attributes[1].Key(), "Count");
    EXPECT_EQ(attributes.Find("Count").Integer(), 3);
    EXPECT_FALSE(attributes.Find("New7").Exists());
    const CzeJsonValue length = attributes.Find("Length");
    EXPECT_EQ(length.GetType(), Type::Object);
    EXPECT_EQ(length.Size(), 1u);
    EXPECT_EQ(length.Find("value").Number(), 1.5);
  };
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(area.SetValue(("New" + std::to_string(i)).c_str(), "x", 0));
    asLoaded(held);
  }
  ASSERT_TRUE(area.DeleteAttribute("Count"));
  asLoaded(held);
  ASSERT_TRUE(area.SetValue("Length", 2.0, "FEET", 0));  // gains "units"
  EXPECT_EQ(heldLength.Size(), 1u);
  ASSERT_TRUE(area.SetValue("Length", "long", 0));  // an object no more
  asLoaded(held);
  asLoaded(Attributes(project->JsonView(true)));
  EXPECT_EQ(heldLength.Size(), 1u);
  EXPECT_EQ(heldLength.Find("value").Number(), 1.5);
  const CzeJsonValue now = Attributes(project->JsonView(false));
  EXPECT_EQ(now.Size(), 22u);
  EXPECT_EQ(now.Find("Length").Text(), "long");
  EXPECT_FALSE(now.Find("Count").Exists());
}

TEST(JsonView, LooksUpByExactNameOrWithoutLetterCase) {
  auto project = zetest::LoadProject(kProject);
  const CzeJsonValue attributes = Attributes(project->JsonView(false));
  EXPECT_FALSE(attributes.Find("flow").Exists());
  EXPECT_EQ(attributes.FindNoCase("flow").Key(), "Flow");
  EXPECT_EQ(attributes.FindNoCase("FLOW").FindNoCase("UNITS").Text(), "GPM");
  // Whatever is missing reads as nothing, however deep.
  const CzeJsonValue none = attributes.Find("Missing").Find("x")[3];
  EXPECT_FALSE(none.Exists());
  EXPECT_EQ(none.GetType(), Type::None);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(attributes.Find("List")[9].GetType(), Type::None);
  EXPECT_EQ(attributes.Find("Label").Number(), 0);
}

// One pass over the members finds each name as Find does, a name asked
// twice included: nothing for a name missing or asked of what is no object, the members of a number
// the model holds compact, and the value as loaded after a change.
TEST(JsonView, FindEachFindsEveryNameAsFindDoes) {
  auto project = zetest::LoadProject(R"({
    "areas": [{"name": "AREA    ONE", "class": 155,
               "attributes": {"Flow": {"value": 1.5, "units": "GPM"}, "Note": "b"}}]
  })");
  using Names = std::array<std::string_view, 4>;
  const auto attributes = [&](bool asLoaded) {
    return Attributes(project->JsonView(asLoaded)).FindEach(Names{"Note", "Flow", "Gone", "Note"});
  };
  const auto found = attributes(false);
  EXPECT_EQ(found[0].Text(), Attributes(project->JsonView(false)).Find("Note").Text());
  EXPECT_EQ(found[0].Text(), "b");
  EXPECT_EQ(found[3].Text(), "b");
  EXPECT_FALSE(found[2].Exists());
  const auto flow =
      found[1].FindEach(std::array<std::string_view, 3>{"units", "currency", "value"});
  EXPECT_EQ(flow[0].Text(), "GPM");
  EXPECT_FALSE(flow[1].Exists());
  EXPECT_EQ(flow[2].Number(), 1.5);
  for (const CzeJsonValue& none : found[0].FindEach(Names{"Note", "value", "", "x"})) {
    EXPECT_FALSE(none.Exists());
  }

  CzeProjectObject area("AREA    ONE", kClassArea, *project, 0);
  ASSERT_TRUE(area.SetValue("Flow", 2.25, "GPM", 0));
  EXPECT_EQ(attributes(true)[1].Find("value").Number(), 1.5);
  EXPECT_EQ(attributes(false)[1].Find("value").Number(), 2.25);
}

}  // namespace
