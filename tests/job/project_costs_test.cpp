// The project's cost totals, which are read in parts on several threads:
// each total is the sum of the project's costs in the order of one walk of
// the project, to the last bit, and the components no section reached are
// found by name in project order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "changes.h"
#include "support/test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// A cost attribute whose numbers differ by many orders of magnitude, so
// that a sum taken in any other order comes out different in its last bits.
Json Cost(double value, const char* currency) { return {{"value", value}, {"units", currency}}; }

double Number(int i) {
  const double magnitudes[] = {1e15, 0.1, -1e15, 3.3, 7e-3, 1e12};
  return magnitudes[i % 6] * (1 + i % 7);
}

// Three areas of 700 components each, bulks under some, costs in two
// currencies, and one area the job does not visit.
Json Plant() {
  Json areas = Json::array();
  int n = 0;
  for (int a = 0; a < 3; ++a) {
    Json components = Json::array();
    for (int c = 0; c < 700; ++c, ++n) {
      Json component = {{"name", "DCP CENTRIF   P-" + std::to_string(c % 650)},
                        {"attributes",
                         {{"CpTotalCost", Cost(Number(n), n % 5 ? "USD" : "EUR")},
                          {"CpLength", Cost(3, "FEET")},
                          {"CpMaterialCost", Cost(Number(n + 3), "USD")}}}};
      if (c % 3 == 0) {
        component["bulks"] = Json::array(
            {{{"name", "PIPE"}, {"attributes", {{"CpTotalCost", Cost(Number(n + 1), "USD")}}}}});
      }
      components.push_back(component);
    }
    areas.push_back({{"name", "AREA " + std::to_string(a)},
                     {"attributes", {{"CpTotalCost", Cost(Number(a + 2), "USD")}}},
                     {"components", components}});
  }
  return {{"project", "P"}, {"scenario", "S"}, {"areas", areas}};
}

// The costs of `object` and of the objects in its arrays, added in the
// order the file holds them.
void AddInOrder(const Json& object, std::map<std::pair<std::string, std::string>, double>& sums) {
  const Json attributes = object.value("attributes", Json::object());
  for (const auto& [key, value] : attributes.items()) {
    if (key == "CpLength") continue;
    sums[{key, value["units"].get<std::string>()}] += value["value"].get<double>();
  }
  for (const auto& [key, value] : object.items()) {
    if (!value.is_array()) continue;
    for (const auto& item : value) AddInOrder(item, sums);
  }
}

TEST(ProjectCosts, EachTotalIsTheSumInProjectOrderAndTheUnreachedAreFoundByName) {
  const Json plant = Plant();
  const std::unique_ptr<CzeProject> project = zetest::LoadProject(plant.dump());
  const auto visited = [](std::string_view area) { return area != "AREA 1"; };
  std::vector<zecli::ProjectCost> costs = zecli::ProjectCosts(project->JsonView(true), visited);

  std::map<std::pair<std::string, std::string>, double> whole, left;
  for (const auto& area : plant["areas"]) {
    AddInOrder(area, whole);
    if (area["name"] == "AREA 1") AddInOrder(area, left);
  }
  ASSERT_EQ(costs.size(), whole.size());
  for (const auto& cost : costs) {
    EXPECT_EQ(cost.before, (whole[{cost.attribute, cost.currency}]))
        << cost.attribute << " " << cost.currency;
    EXPECT_EQ(cost.left, (left[{cost.attribute, cost.currency}]))
        << cost.attribute << " " << cost.currency;
  }

  // Not reached: a name that two components of AREA 0 share (the 12th and
  // the 662nd, in different parts), told once, is the first of them; told
  // twice, both. A name no component of its area has adds nothing.
  for (const int told : {1, 2}) {
    zecli::ChangeTally tally;
    for (int i = 0; i < told; ++i) {
      zecli::ChangeRow row;
      row.area = "AREA 0";
      row.object = "DCP CENTRIF   P-11";
      row.status = zecli::ChangeStatus::NotScaled;
      tally.Add(row);
    }
    zecli::ChangeRow missing;
    missing.area = "AREA 2";
    missing.object = "DCP CENTRIF   P-700";
    missing.status = zecli::ChangeStatus::NotScaled;
    tally.Add(missing);
    std::vector<zecli::ProjectCost> after = costs;
    zecli::AddVisitedCosts(tally, project->JsonView(false), after);
    std::map<std::pair<std::string, std::string>, double> unreached = left;
    const Json& area0 = plant["areas"][0]["components"];
    for (const int c : {11, 661}) {
      if (c == 661 && told == 1) continue;
      for (const auto& [key, value] : area0[c]["attributes"].items()) {
        if (key != "CpLength")
          unreached[{key, value["units"].get<std::string>()}] += value["value"].get<double>();
      }
    }
    for (const auto& cost : after) {
      EXPECT_EQ(cost.left, (unreached[{cost.attribute, cost.currency}]))
          << told << " " << cost.attribute << " " << cost.currency;
      EXPECT_EQ(cost.after, cost.before);  // no row changed a cost
    }
  }
}

// The totals the summary shows, by area (and "project"), attribute and
// currency in the order first met, each the sum of its rows in order: rows
// come area by area, an area's name comes again after another, a cost in
// another currency or attribute is its own total, a row that is no cost
// or has no currency adds nothing, and a copy of the tally adds on alike.
TEST(ChangeTally, TotalsAreTheRowsSumsInTheOrderFirstMet) {
  struct Given {
    const char* area;
    const char* attribute;
    const char* currency;
    bool cost;
    double before, after;
  };
  const Given given[] = {
      {"A", "CpTotalCost", "USD", true, -0.0, -0.0},  // a first -0 stays -0
      {"A", "CpTotalCost", "USD", true, 1e15, 2e15},
      {"A", "CpMaterialCost", "USD", true, 0.1, 0.2},
      {"A", "CpTotalCost", "EUR", true, 3, 4},
      {"A", "CpTotalCost", "USD", true, 0.1, 0.15},
      {"A", "CpLength", "", true, 5, 6},
      {"A", "CpHead", "USD", false, 7, 8},
      {"B", "CpMaterialCost", "USD", true, 2, 3},
      {"B", "CpTotalCost", "USD", true, -1e15, -2e15},
      {"A", "CpTotalCost", "USD", true, 0.3, 0.45},
      {"A", "CpQuotedCost", "USD", true, 9, 10},
      {"", "CpTotalCost", "USD", true, 11, 12},  // a stream's
  };
  using Key = std::tuple<std::string, std::string, std::string>;
  std::vector<Key> order;
  std::map<Key, std::pair<double, double>> sums;
  const auto add = [&](const Key& key, const Given& row) {
    const auto [at, made] = sums.try_emplace(key, row.before, row.after);
    if (made) {
      order.push_back(key);
    } else {
      at->second.first += row.before;
      at->second.second += row.after;
    }
  };
  std::vector<zecli::ChangeRow> rows;
  for (const auto& row : given) {
    zecli::ChangeRow& made = rows.emplace_back();
    made.area = row.area;
    made.attribute = row.attribute;
    made.currency = row.currency;
    made.cost = row.cost;
    made.oldNumber = row.before;
    made.newNumber = row.after;
    made.status = zecli::ChangeStatus::Scaled;
    if (!row.cost || std::string_view(row.currency).empty()) continue;
    add({row.area, row.attribute, row.currency}, row);
    add({"project", row.attribute, row.currency}, row);
  }
  zecli::ChangeTally whole, first, copy;
  for (const auto& row : rows) whole.Add(row);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 5) copy = first;
    (i < 5 ? first : copy).Add(rows[i]);
  }
  for (const zecli::ChangeTally* tally : {&whole, &copy}) {
    ASSERT_EQ(tally->totals.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto& total = tally->totals[i];
      const auto& [area, attribute, currency] = order[i];
      EXPECT_EQ(std::tie(total.area, total.attribute, total.currency),
                std::tie(area, attribute, currency))
          << i;
      const auto [before, after] = sums.at(order[i]);
      EXPECT_EQ(total.before, before) << i;
      EXPECT_EQ(total.after, after) << i;
      EXPECT_EQ(std::signbit(total.before), std::signbit(before)) << i;
    }
    EXPECT_EQ(tally->byArea.at("A").scaled, 9);
    EXPECT_EQ(tally->byArea.at("B").scaled, 2);
  }
}

}  // namespace
