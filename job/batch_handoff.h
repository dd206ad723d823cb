// Batches handed from one thread (the producer) to a worker thread of their
// own, taken there one at a time and in the order handed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "textnum32.h"

namespace zecli {

// The producer fills Filling() and hands it on with Hand(); the worker takes
// each batch handed with the function given, then clears it, and the batch
// (with its room) comes back to be filled again. At most `ahead` batches wait
// for the worker; Hand() waits for room beyond that. What the function throws
// stops the worker (later batches are dropped; Stopped() says) and is thrown
// by Finish(), once.
// `Batch` has empty() and clear().
//
// Without a thread (one CPU, or none can be started: Start() says) nothing
// is handed on, and the producer takes its items itself.
template <class Batch>
class BatchHandoff {
 public:
  BatchHandoff(std::size_t ahead, std::function<void(Batch&)> take)
      : m_ahead(ahead), m_take(std::move(take)) {}
  ~BatchHandoff() { Stop(); }
  BatchHandoff(const BatchHandoff&) = delete;
  BatchHandoff& operator=(const BatchHandoff&) = delete;

  // Starts the worker; false where there is one CPU or no thread can be had.
  bool Start() {
    if (process_cpu_count() < 2) return false;
    try {
      m_worker = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }
  bool Threaded() const { return m_worker.joinable(); }
  // The function threw: what is handed from now on is dropped.
  bool Stopped() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
  }

  Batch& Filling() { return m_filling; }

  // The filled batch to the worker (nothing when it is empty), and one used
  // before (so that it keeps its room) to fill.
  void Hand() {
    if (m_filling.empty()) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_full.size() < m_ahead || m_stopped; });
    if (m_stopped) {
      m_filling.clear();
      return;
    }
    m_full.push_back(std::move(m_filling));
    m_filling = Batch();
    if (!m_empty.empty()) {
      m_filling = std::move(m_empty.back());
      m_empty.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
  }

  // Hands on what is being filled and waits until the worker has taken it
  // all; what the function threw is thrown here.
  void Finish() {
    if (m_worker.joinable()) {
      Hand();
      Stop();
    }
    if (m_fault) std::rethrow_exception(std::exchange(m_fault, nullptr));
  }

 private:
  // Waits for the worker to take what was handed, then ends it.
  void Stop() {
    if (!m_worker.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    m_worker.join();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
      m_changed.wait(lock, [&] { return !m_full.empty() || m_done; });
      if (m_full.empty()) return;
      Batch batch = std::move(m_full.front());
      m_full.pop_front();
      lock.unlock();
      m_changed.notify_all();
      try {
        m_take(batch);
      } catch (...) {
        lock.lock();
        m_fault = std::current_exception();
        m_stopped = true;
        m_full.clear();
        lock.unlock();
        m_changed.notify_all();
        return;
      }
      batch.clear();
      lock.lock();
      m_empty.push_back(std::move(batch));
    }
  }

  const std::size_t m_ahead;
  const std::function<void(Batch&)> m_take;
  Batch m_filling;  // the producer's
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Batch> m_full;    // handed, not yet taken
  std::vector<Batch> m_empty;  // taken, to be filled again
  bool m_done = false;
  bool m_stopped = false;  // the function threw
  std::exception_ptr m_fault;
  std::thread m_worker;
};

}  // namespace zecli
