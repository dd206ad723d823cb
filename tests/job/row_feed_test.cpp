// The change table's rows fed to several outputs at once: each output gets
// every row whole and in order, however slow another is, and what one
// throws comes back to the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "job_outputs.h"

namespace {

zecli::ChangeRow RowNumbered(int i) {
  zecli::ChangeRow row;
  row.area = "Area " + std::to_string(i % 3);
  row.object = "Pump P-" + std::to_string(i) + std::string(i % 50, 'x');  // texts of many lengths
  row.attribute = "CpTotalCost";
  row.oldValue = std::to_string(i);
  row.newValue = i % 5 == 0 ? "" : std::to_string(2 * i);
  row.oldNumber = i;
  if (i % 5 != 0) row.newNumber = 2 * i;
  row.units = "USD";
  row.status = i % 7 == 0 ? zecli::ChangeStatus::HeldMax : zecli::ChangeStatus::Scaled;
  if (i % 7 == 0) row.limit = 1.5 * i;
  row.note = i % 11 == 0 ? "a note" : "";
  row.cost = true;
  return row;
}

// The row as an output keeps it, numbers written out.
std::string Shown(const zejob::DecisionView& row) {
  auto number = [](const std::optional<double>& n) { return n ? std::to_string(*n) : "-"; };
  return std::string(row.status) + "|" + std::string(row.area) + "|" + std::string(row.object) +
         "|" + std::string(row.attribute) + "|" + std::string(row.oldValue) + "|" +
         std::string(row.newValue) + "|" + number(row.oldNumber) + "|" + number(row.newNumber) +
         "|" + std::string(row.oldUnits) + "|" + std::string(row.units) + "|" +
         std::string(row.currency) + "|" + number(row.lawValue) + "|" + number(row.limit) + "|" +
         number(row.exponent) + "|" + std::string(row.note) + "|" + (row.cost ? "cost" : "");
}

TEST(RowFeedTest, EveryOutputGetsEveryRowInOrderBesideASlowOne) {
  constexpr int kRows = 5000;  // several batches and a part one
  std::vector<std::string> given, slow, fast, copied;
  {
    zecli::RowFeed feed(
        {{nullptr,
          [&](const zejob::DecisionView& row) {
            if (slow.size() % 500 == 0) {
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            slow.push_back(Shown(row));
          }},
         {nullptr, [&](const zejob::DecisionView& row) { fast.push_back(Shown(row)); }},
         {[&](const zejob::Decision& row) { copied.push_back(Shown(ViewOf(row))); }, nullptr}});
    for (int i = 0; i < kRows; ++i) {
      const zecli::ChangeRow row = RowNumbered(i);
      given.push_back(Shown(zecli::ViewOf(row)));
      feed.Add(row);
    }
    feed.Finish();
  }
  EXPECT_EQ(slow, given);
  EXPECT_EQ(fast, given);
  EXPECT_EQ(copied, given);
}

TEST(RowFeedTest, WhatAnOutputThrowsComesBackAndStopsIt) {
  int taken = 0;
  std::vector<std::string> other;
  bool thrown = false;
  {  // the other output's thread ends with the feed
    zecli::RowFeed feed(
        {{nullptr,
          [&](const zejob::DecisionView&) {
            if (++taken == 1500) throw std::runtime_error("disk full");
          }},
         {nullptr, [&](const zejob::DecisionView& row) { other.push_back(Shown(row)); }}});
    try {
      for (int i = 0; i < 20000; ++i) feed.Add(RowNumbered(i));
      feed.Finish();
    } catch (const std::runtime_error& error) {
      thrown = true;
      EXPECT_STREQ(error.what(), "disk full");
    }
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(taken, 1500) << "no row is taken after the one that threw";
  // What the other output got is the table's beginning, in order.
  for (std::size_t i = 0; i < other.size(); ++i) {
    ASSERT_EQ(other[i], Shown(zecli::ViewOf(RowNumbered(static_cast<int>(i)))));
  }
}

}  // namespace
