// Handles stay valid whatever is added or set afterwards, and a file nested
// without end is refused with a message rather than a crash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zeapi.h"

namespace {

// Loads projects from JSON text and checks that handles and name pointers taken early still read
// correctly after the objects behind them have changed. The first test keeps 200 component handles
// open while it adds attributes to each of them and to their area, and only then reads everything
// back, so a write that disturbed an earlier object would show. The second does the same around a
// deletion. The last feeds the loader arrays nested 100000 deep and expects an error text in place
// of a project.
TEST(StableHandles, AttributesAddedToManyObjectsLeaveEveryEarlierHandleValid) {
  // Components without attributes: every first write adds the member.
  std::string json = R"({"areas": [{"name": "AREA    A", "components": [)";
  constexpr int kComponents = 200;
  for (int i = 0; i < kComponents; ++i) {
    json += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) + R"("})";
  }
  json += "]}]}";
  auto project = zetest::LoadProject(json);
  CzeProjectObject area("AREA    A", kClassArea, *project, 0);
  std::unique_ptr<TList> list(area.GetRelatives(kRelativesComponents, 0));
  ASSERT_TRUE(list);
  std::vector<std::unique_ptr<CzeProjectObject>> handles;
  std::vector<const char*> names;
  for (int i = 0; i < kComponents; ++i) {
    CzeObjectInfoNode node;
    node.Load(list->GetAt(i));
    handles.emplace_back(node.Instantiate(area, 0));
    names.push_back(handles.back()->ObjectName());
    // Enough attributes that the object's member list grows several times.
    for (int a = 0; a < 20; ++a) {
      ASSERT_TRUE(
          handles.back()->SetValue(("A" + std::to_string(a)).c_str(), i * 100.0 + a, "M", 0));
    }
    // Writing to the parent between the components makes the area's own attributes grow while the
    // component handles are in use.
    ASSERT_TRUE(area.SetValue(("Area" + std::to_string(i)).c_str(), "x", 0));
  }
  for (int i = 0; i < kComponents; ++i) {
    // These pointers were taken before any attribute was added to their component, so they must
    // outlive all the writes above.
    EXPECT_STREQ(names[i], ("C" + std::to_string(i)).c_str());
    EXPECT_STREQ(handles[i]->ObjectName(), names[i]);
    for (int a = 0; a < 20; ++a) {
      double number = 0;
      char units[16] = "";
      // Written as "A0" and read as "a0": attribute names are found whatever their case.
      ASSERT_TRUE(handles[i]->GetValue(("a" + std::to_string(a)).c_str(), number, units));
      // The number encodes its owner, so a mix-up shows: attribute 7 of component 3 holds 307.
      EXPECT_EQ(number, i * 100.0 + a);
      EXPECT_STREQ(units, "M");
    }
  }
  CzeString text;
  ASSERT_TRUE(area.GetValue("Area0", text));
  EXPECT_EQ(text.Str(), "x");
}

TEST(StableHandles, ValuesReadBeforeADeleteStayReadable) {
  auto project = zetest::LoadProject(
      R"({"areas": [{"name": "AREA    A", "attributes": {"A": 1, "B": "two", "C": 3}}]})");
  CzeProjectObject area("AREA    A", kClassArea, *project, 0);
  // Taken before the deletion and the insertion below, and read again at the very end.
  const char* name = area.ObjectName();
  ASSERT_TRUE(area.DeleteAttribute("A"));
  ASSERT_TRUE(area.SetValue("D", 4.0, "", 0));
  CzeString text;
  ASSERT_TRUE(area.GetValue("B", text));
  EXPECT_EQ(text.Str(), "two");
  EXPECT_FALSE(area.GetValue("A", text));
  EXPECT_STREQ(name, "AREA    A");
}

TEST(DeepNesting, IsRefusedWithTheFileLineAndMember) {
  constexpr int kDepth = 100000;
  const std::string json = "{\"x\": " + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
  std::string error;
  EXPECT_FALSE(CzeProject::FromJson(json, "deep.json", &error));
  // Searching backwards from position 0 can only match at the start, so this tests that the
  // message begins with the file and line.
  EXPECT_EQ(error.rfind("deep.json:1:", 0), 0u) << error;
  // The path to the nested member can run long, so a failure prints only the first 200 characters.
  EXPECT_NE(error.find("x[0][0]"), std::string::npos) << error.substr(0, 200);
  EXPECT_NE(error.find("nested deeper than 512 levels"), std::string::npos);
}

}  // namespace
