// The card records of the example plant, scaled by ze-scale after the
// module's pass over each area.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

using nlohmann::json;

// Runs ze-scale on the example plant and checks where card results end up: in the saved
// project.json, the reports, the console text and the change table. CardJob here builds an
// argument list for Scale, with both card lists and the limits file, to which a test adds its
// factor and output options. The JSON helpers then read a list back by the name of its area or
// component. A run without an output folder saves into the plant folder itself.
std::vector<std::string> CardJob(std::vector<std::string> more) {
  std::vector<std::string> args = {"plant",       "--rules",       "plant/rules.txt",
                                   "--cards",     "CpCards",       "--area-cards",
                                   "CpAreaCards", "--card-limits", "plant/card-limits.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// resize also cuts, so a text beyond 79 characters would lose its end.
std::string Padded(std::string card) {
  card.resize(79, ' ');
  return card;
}

// Looks at each area before its components and gives the first match. An unknown name yields an
// empty object, on which at() throws, so a misspelt name cannot pass for an unchanged list.
json Attributes(const json& project, const std::string& name) {
  for (const auto& area : project.at("areas")) {
    if (area.at("name") == name) return area.at("attributes");
    for (const auto& component : area.at("components")) {
      if (component.at("name") == name) return component.at("attributes");
    }
  }
  return json::object();
}

json Saved(const fs::path& folder) {
  return json::parse(zetest::ReadFile(folder / "project.json"));
}

TEST_F(CliTest, CardsAreScaledWithTheirAreasFactorAndStoredBack) {
  const Outcome run = Scale(CardJob({"-f", "1.5"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\n  cards scaled:       11 in 4 lists\n  error lines:        5 (values "
                         "held at their limits)\n"),
            std::string::npos)
      << run.out;

  // Fields may touch, as a value can fill its columns: 95.656832625.007652.54 is 95.65683, 2625.00
  // and 7652.54 from columns 21, 29 and 36, and 5.00136. is the diameter 5.00 and the length 136.
  // The Y card is expected without padding, unlike the cards around it.
  const json saved = Saved(plant);
  // The 10 inch line snaps to 14, beyond the card limit of 10, and is held
  // there; the Y card comes back as it was, its 1 card scaled.
  EXPECT_EQ(
      Attributes(saved, "DAT REACTOR   R-201").at("CpCards"),
      json({Padded("NB32    5.00136. CS FEED LINE"), Padded("NB32    10.067.8 SS TRANSFER LINE"),
            "Y  AGITATOR DRIVE", Padded("1  AGITATOR         95.656832625.007652.54")}));
  // Area cards carry three figures: 24 x 1.5^0.3 is 27.1.
  EXPECT_EQ(Attributes(saved, "AREA    REACTION").at("CpAreaCards"),
            json({Padded("U06 REACTION STRUCTURE                  27.1"),
                  Padded("U07 PIPE RACK                           203."),
                  Padded("U10 PAVING      1.00045.20")}));

  const std::string report = zetest::ReadFile(plant / "scale.rep");
  EXPECT_NE(report.find("\nCards|AREA    REACTION|CpAreaCards\n"
                        "\nXXXXXXXXLine Old=U06 REACTION STRUCTURE                  24\n"),
            std::string::npos);
  // The old line is quoted at its own length, the new one padded. 250, 1800 and 12 times 1.5^0.6 =
  // 1.27542 give 318.856, 2295.76 and 15.305; column 30, before the last field, stays blank.
  EXPECT_NE(report.find("\nCards|AREA    UTILITIES|LIB SKID      UTILITY PIPING|CpCards\n"
                        "\nXXXXXXXXLine Old=LIB CW HEADER  250    1800    12\n"
                        "XXXXXXXXLine New=" +
                        Padded("LIB CW HEADER  318.8562295.76 15.305") + "\n"),
            std::string::npos);
  const std::string errors = zetest::ReadFile(plant / "scaleError.rep");
  EXPECT_NE(errors.find("\n Pipe Diameter scaled value is beyond limit. Original value      "
                        "10.00 is retained.\n"),
            std::string::npos)
      << errors;
}

// A card field held at a card limit is in the change table and the
// summary's held list by its component, list, card and field, from the
// module's decision on it; the card as it was is the row's note.
TEST_F(CliTest, ACardFieldHeldAtACardLimitIsNamedByItsComponentAndCard) {
  // At 1.5 the 10 inch size goes to 12.2, snaps to 14 and is held at 10. At 1e-8 the lengths are
  // multiplied by 10^-2.4 = 0.00398, so 120 gives 0.478 and 40 gives 0.159, both under the minimum
  // of 1.
  const struct {
    const char* factor;
    std::vector<std::string> held;  // the summary's lines
    std::vector<std::string> rows;  // of scale.csv
  } cases[] = {
      {"1.5",
       {"  DAT REACTOR   R-201 CpCards card 2 diameter: the law gave 14, above the maximum 10; 10 "
        "kept (held-max)\n"},
       {"AREA    REACTION,DAT REACTOR   R-201,CpCards card 2 diameter,10,10,,,,held-max,14,10,"
        "NB32    10.0 60  SS TRANSFER LINE\r\n"}},
      {"1e-8",
       {"  DAT REACTOR   R-201 CpCards card 1 length: the law gave 0.478, below the minimum 1; 1 "
        "kept (held-min)\n",
        "  DCP CENTRIF   P-201 CpCards card 2 length: the law gave 0.159, below the minimum 1; 1 "
        "kept (held-min)\n"},
       {"AREA    REACTION,DAT REACTOR   R-201,CpCards card 1 length,120,1,,,,held-min,0.478,1,"
        "NB32    4.0 120  CS FEED LINE\r\n",
        "AREA    REACTION,DCP CENTRIF   P-201,CpCards card 2 length,40,1,,,,held-min,0.159,1,"
        "NB32    3.0  40  CS SEAL FLUSH\r\n"}},
  };
  for (const auto& c : cases) {
    // The cases share one output folder, so it is removed first; otherwise a table left by the
    // earlier factor could be read as this one's. The plant itself stays unscaled, since -o sends
    // the results elsewhere.
    fs::remove_all(work / "out");
    const Outcome run = Scale(CardJob({"-f", c.factor, "--show-errors", "-o", "out"}));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& line : c.held) EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    const std::string table = zetest::ReadFile(work / "out" / "scale.csv");
    for (const auto& row : c.rows) EXPECT_NE(table.find(row), std::string::npos) << table;
  }
}

TEST_F(CliTest, ARelocationLeavesCardsAlone) {
  const json before = Saved(plant);

  const Outcome run = Scale(CardJob({"-f", "1", "--output", "out"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ze-scale: warning: a relocation (factor 1) leaves cards alone\n");
  const json saved = Saved(work / "out");
  for (const char* name : {"DAT REACTOR   R-201", "LIB SKID      UTILITY PIPING"}) {
    EXPECT_EQ(Attributes(saved, name).at("CpCards"), Attributes(before, name).at("CpCards"));
  }
  // No card record may appear at all, not even one whose old and new lines are equal.
  EXPECT_EQ(zetest::ReadFile(work / "out" / "scale.rep").find("\nCards|"), std::string::npos);
}

TEST_F(CliTest, AreaFactorsScaleTheCardsOfTheAreasScaledOnly) {
  // Has to be read before the run, which saves over this same project.json.
  const json before = Saved(plant);

  // Attribute names are found without regard to letter case; a percent of
  // 100 relocates its area.
  const Outcome run =
      Scale({"plant", "--rules", "plant/rules.txt", "--cards", "cpcards", "--area-cards",
             "CpAreaCards", "-a", "AREA    UTILITIES=150", "-a", "AREA    REACTION=100"});

  ASSERT_EQ(run.status, 0) << run.err;
  // The reaction area holds a CpAreaCards list, but 100 percent only relocates it, so no scaled
  // area is left with one and the option is warned of.
  EXPECT_EQ(run.err,
            "ze-scale: warning: --area-cards CpAreaCards: no area that the job scales holds a "
            "list of that name\n");
  // 150 percent is the factor 1.5. The second card's fields touch again: 153.050, 765.254, a
  // blank, then 5.1016.
  const json saved = Saved(plant);
  EXPECT_EQ(Attributes(saved, "LIB SKID      UTILITY PIPING").at("CpCards")[1],
            Padded("LIB FW LOOP    153.050765.254 5.1016"));
  EXPECT_EQ(Attributes(saved, "DAT REACTOR   R-201").at("CpCards"),
            Attributes(before, "DAT REACTOR   R-201").at("CpCards"));
  // The heading repeats the list's name as typed on the command line, not as the project spells
  // it.
  EXPECT_NE(zetest::ReadFile(plant / "scale.rep")
                .find("\nCards|AREA    UTILITIES|LIB SKID      UTILITY PIPING|cpcards\n"),
            std::string::npos);
}

}  // namespace
}  // namespace zecli_test
