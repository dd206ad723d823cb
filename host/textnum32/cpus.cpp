// The CPUs a process may run on, and parts of a work shared out on them.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "textnum32.h"

namespace {

std::atomic<unsigned> g_share{0};

unsigned AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // A mask larger than cpu_set_t holds (over 1024 CPUs) is not read: the
  // count of the machine is then the best there is.
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

}  // namespace

unsigned process_cpu_count() {
  const unsigned allowed = AllowedCpus();
  const unsigned share = g_share.load(std::memory_order_relaxed);
  return share > 0 ? std::min(allowed, share) : allowed;
}

void set_process_cpu_share(unsigned share) { g_share.store(share, std::memory_order_relaxed); }

void threads_each_part(std::size_t count, unsigned mostHelpers,
                       const std::function<void(std::size_t part)>& each) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex faultLock;
  std::exception_ptr fault;
  const auto take = [&] {
    try {
      for (std::size_t p; !stop && (p = next++) < count;) each(p);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(faultLock);
      if (!fault) fault = std::current_exception();
      stop = true;
    }
  };
  const unsigned helpers = std::min(mostHelpers, process_cpu_count() - 1);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers && i + 1 < count; ++i) {
    try {
      threads.emplace_back(take);
    } catch (...) {
      break;  // no thread, or no room for one: the threads there are take every part
    }
  }
  take();
  for (auto& thread : threads) thread.join();
  if (fault) std::rethrow_exception(fault);
}
