// Batches handed to a worker thread come to it whole and in the order handed,
// however few may wait, and never more than so many wait for a slow worker;
// what the worker throws stops it (waking a producer that waits for room) and
// comes back to the producer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#include "batch_handoff.h"

namespace {

struct Numbers {
  std::vector<int> items;
  bool empty() const { return items.empty(); }
  void clear() { items.clear(); }
};

TEST(BatchHandoffTest, EveryItemComesInOrder) {
  for (const std::size_t ahead : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
    std::vector<int> taken;
    zecli::BatchHandoff<Numbers> handoff(ahead, [&](Numbers& batch) {
      taken.insert(taken.end(), batch.items.begin(), batch.items.end());
    });
    if (!handoff.Start()) GTEST_SKIP() << "no second CPU";
    std::vector<int> given;
    for (int i = 0; i < 10000; ++i) {
      handoff.Filling().items.push_back(i);
      given.push_back(i);
      if (i % 7 == 6) handoff.Hand();  // a batch of 7; the last one is left to Finish
    }
    handoff.Finish();
    EXPECT_EQ(taken, given) << "ahead " << ahead;
  }
}

// A worker that sleeps until several batches wait still takes a lone one, at
// Finish.
TEST(BatchHandoffTest, ALoneBatchIsTakenAtFinish) {
  std::vector<int> taken;
  zecli::BatchHandoff<Numbers> handoff(8, [&](Numbers& batch) {
    taken.insert(taken.end(), batch.items.begin(), batch.items.end());
  });
  if (!handoff.Start()) GTEST_SKIP() << "no second CPU";
  handoff.Filling().items = {1, 2};
  handoff.Hand();
  handoff.Filling().items = {3};
  handoff.Finish();
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 3}));
}

TEST(BatchHandoffTest, NoMoreThanAheadWaitForASlowWorker) {
  for (const std::size_t ahead : {std::size_t{1}, std::size_t{4}}) {
    std::atomic<std::size_t> handed{0};  // Hand() has returned
    std::size_t taken = 0;
    std::size_t mostWaiting = 0;
    zecli::BatchHandoff<Numbers> handoff(ahead, [&](Numbers&) {
      ++taken;                                     // this one among them
      const std::size_t returned = handed.load();  // the producer may not have counted this one yet
      if (returned > taken) mostWaiting = std::max(mostWaiting, returned - taken);
      for (int i = 0; i < 2000; ++i) std::this_thread::yield();
    });
    if (!handoff.Start()) GTEST_SKIP() << "no second CPU";
    for (int i = 0; i < 50; ++i) {
      handoff.Filling().items.push_back(i);
      handoff.Hand();
      ++handed;
    }
    handoff.Finish();
    EXPECT_EQ(taken, 50u);
    EXPECT_LE(mostWaiting, ahead) << "ahead " << ahead;
  }
}

TEST(BatchHandoffTest, AFaultStopsTheWorkerAndComesBackFromFinish) {
  // With room for 8 the producer is mostly waiting for room when the worker
  // throws: it is woken, and what it hands next is dropped.
  for (const std::size_t ahead : {std::size_t{1}, std::size_t{8}}) {
    int batches = 0;
    zecli::BatchHandoff<Numbers> handoff(ahead, [&](Numbers&) {
      if (++batches == 2) throw std::runtime_error("no room");
      for (int i = 0; i < 2000; ++i) std::this_thread::yield();
    });
    if (!handoff.Start()) GTEST_SKIP() << "no second CPU";
    for (int i = 0; i < 100; ++i) {  // never waits on the stopped worker
      handoff.Filling().items.push_back(i);
      handoff.Hand();
    }
    EXPECT_TRUE(handoff.Stopped());
    EXPECT_THROW(handoff.Finish(), std::runtime_error);
    EXPECT_EQ(batches, 2) << "ahead " << ahead;
    EXPECT_NO_THROW(handoff.Finish());  // told once
  }
}

}  // namespace
