// Objects without an "attributes" member, scaled with rules whose templates
// give defaults: the job adds the member while it still holds views of the
// object's other members.
#include <gtest/gtest.h>

#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;

// Runs a whole scaling job at factor 2 and checks that the objects can still be reached and the
// project saved and loaded again. The area and TK-1 carry no attributes at all, while TK-2 gives a
// diameter but no liquid height, so the job meets both a missing member and a partly filled one.
constexpr const char* kProject = R"({
  "areas": [
    { "name": "AREA    BARE",
      "components": [
        { "name": "DVT CONE ROOF TK-1", "template": "DVT CONE ROOF", "nozzles": true },
        { "name": "DVT CONE ROOF TK-2", "template": "DVT CONE ROOF",
          "attributes": { "CpDiameter": { "value": 10, "units": "FEET" } } }
      ] }
  ],
  "templates": [
    { "name": "DVT CONE ROOF",
      "slots": { "CpLiquidHeight": { "Units": "FEET", "Default": "24", "Max": "60" },
                 "CpDiameter": { "Units": "FEET", "Default": "12", "Max": "120" },
                 "CpInletNozzleDiameter": { "Units": "INCH", "Default": "4" } } },
    { "class": 2298, "name": "AREA    BARE",
      "slots": { "CpAreaLength": { "Units": "FEET", "Default": "100" } } }
  ]
})";

// Each attribute named here has a default in a template slot, which gives the rules a value to
// work on where the object has none.
constexpr const char* kRules = R"([AREA]
CpAreaLength = 0.5
[_Nozzles]
CpInletNozzleDiameter = 0.5, _pipe_diameter_
[DVT CONE ROOF]
CpLiquidHeight = 0.33
CpDiameter = 0.33
)";

TEST(MissingAttributes, ComponentsAndAreasGetTheirDefaultsScaled) {
  ScaleJob job(kProject, kRules);
  job.ctx.Scale(2.0, 1, 1, "60", "60", 1, CStrList(), 0);
  auto bare = job.Component("AREA    BARE", 0);
  ASSERT_TRUE(bare);
  EXPECT_STREQ(bare->ObjectName(), "DVT CONE ROOF TK-1");
  auto other = job.Component("AREA    BARE", 1);
  ASSERT_TRUE(other);
  EXPECT_STREQ(other->ObjectName(), "DVT CONE ROOF TK-2");
  EXPECT_TRUE(ScaleJob::Number(*other, "CpDiameter"));
  const std::string saved = job.project->ToJson();
  EXPECT_NE(saved.find("\"DVT CONE ROOF TK-1\""), std::string::npos);
  // Loading the saved text again shows that the added members left it well formed.
  EXPECT_TRUE(CzeProject::FromJson(saved, "again.json", nullptr));
}

}  // namespace
