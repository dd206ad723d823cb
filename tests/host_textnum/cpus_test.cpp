#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "textnum32.h"

namespace {

// The count follows the affinity mask, as taskset sets it, not the machine.
TEST(ProcessCpuCount, FollowsTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(process_cpu_count(), static_cast<unsigned>(CPU_COUNT(&all)));

  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = process_cpu_count();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pinned, 1u);
}

// A share bounds the count, never raises it past the mask, and 0 lifts it.
TEST(ProcessCpuCount, KeepsToTheShareSet) {
  const unsigned allowed = process_cpu_count();
  set_process_cpu_share(1);
  const unsigned one = process_cpu_count();
  set_process_cpu_share(allowed + 8);
  const unsigned above = process_cpu_count();
  set_process_cpu_share(0);
  EXPECT_EQ(one, 1u);
  EXPECT_EQ(above, allowed);
  EXPECT_EQ(process_cpu_count(), allowed);
}

// Every part is taken once, on the threads there are; a part that throws
// on a helper thread is thrown to the caller once every thread is done.
TEST(ThreadsEachPart, TakesEveryPartOnceAndThrowsTheFirstFault) {
  std::vector<std::atomic<int>> taken(1000);
  std::mutex lock;
  std::set<std::thread::id> threads;
  threads_each_part(taken.size(), 3, [&](std::size_t part) {
    ++taken[part];
    const std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
  });
  for (const auto& count : taken) EXPECT_EQ(count, 1);
  EXPECT_LE(threads.size(), std::min(4u, process_cpu_count()));

  // The calling thread waits for a helper's fault (where there is a
  // helper), which must reach it rather than end the process.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> thrown{false};
  const auto faulty = [&](std::size_t) {
    if (std::this_thread::get_id() == caller && process_cpu_count() > 1) {
      for (int i = 0; i < 5000 && !thrown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (thrown) return;
    }
    thrown = true;
    throw std::runtime_error("no room");
  };
  EXPECT_THROW(threads_each_part(64, 3, faulty), std::runtime_error);
}

}  // namespace
