// Batches handed from one thread (the producer) to a worker thread of their
// own, taken there one at a time and in the order handed.
#pragma once

#include <algorithm>
#include <atomic>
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
// Neither side wakes the other unless it sleeps, and then only once it has
// something worth waking for: a worker that ran out of batches sleeps until
// half of `ahead` wait for it (or the last is handed), and a producer that
// found no room sleeps until the worker has made room for half of `ahead`.
// While both keep up, a batch is handed with a lock taken and no wake-up.
//
// Without a thread (one CPU, or none can be started: Start() says) nothing
// is handed on, and the producer takes its items itself.
template <class Batch>
class BatchHandoff {
 public:
  BatchHandoff(std::size_t ahead, std::function<void(Batch&)> take)
      : m_ahead(std::max<std::size_t>(ahead, 1)),
        m_wakeWorkerAt(std::max<std::size_t>(m_ahead / 2, 1)),
        m_wakeProducerAt((m_ahead - 1) / 2),
        m_take(std::move(take)) {}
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
  bool Stopped() const { return m_stopped.load(std::memory_order_acquire); }

  Batch& Filling() { return m_filling; }

  // The filled batch to the worker (nothing when it is empty), and one used
  // before (so that it keeps its room) to fill.
  void Hand() {
    if (m_filling.empty()) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_full.size() >= m_ahead && !Stopped()) {
      m_producerSleeps = true;
      m_room.wait(lock, [&] { return !m_producerSleeps; });
    }
    if (Stopped()) {
      m_filling.clear();
      return;
    }
    m_full.push_back(std::move(m_filling));
    m_filling = Batch();
    if (!m_empty.empty()) {
      m_filling = std::move(m_empty.back());
      m_empty.pop_back();
    }
    const bool wake = m_workerSleeps && m_full.size() >= m_wakeWorkerAt;
    if (wake) m_workerSleeps = false;
    lock.unlock();
    if (wake) m_work.notify_one();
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
      m_workerSleeps = false;
    }
    m_work.notify_one();
    m_worker.join();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
      if (m_full.empty()) {
        if (m_done) return;
        m_workerSleeps = true;
        m_work.wait(lock, [&] { return !m_workerSleeps; });
        continue;
      }
      Batch batch = std::move(m_full.front());
      m_full.pop_front();
      const bool wake = m_producerSleeps && m_full.size() <= m_wakeProducerAt;
      if (wake) m_producerSleeps = false;
      lock.unlock();
      if (wake) m_room.notify_one();
      try {
        m_take(batch);
      } catch (...) {
        lock.lock();
        m_fault = std::current_exception();
        m_stopped.store(true, std::memory_order_release);
        m_full.clear();
        const bool sleeps = std::exchange(m_producerSleeps, false);
        lock.unlock();
        if (sleeps) m_room.notify_one();
        return;
      }
      batch.clear();
      lock.lock();
      m_empty.push_back(std::move(batch));
    }
  }

  const std::size_t m_ahead;
  const std::size_t m_wakeWorkerAt;    // batches waiting that wake a sleeping worker
  const std::size_t m_wakeProducerAt;  // batches left waiting that wake a sleeping producer
  const std::function<void(Batch&)> m_take;
  Batch m_filling;  // the producer's
  std::mutex m_mutex;
  std::condition_variable m_work;  // the worker sleeps on it
  std::condition_variable m_room;  // the producer sleeps on it
  std::deque<Batch> m_full;        // handed, not yet taken
  std::vector<Batch> m_empty;      // taken, to be filled again
  bool m_workerSleeps = false;     // until the producer (or Stop) wakes it
  bool m_producerSleeps = false;   // until the worker wakes it
  bool m_done = false;
  std::atomic<bool> m_stopped{false};  // the function threw
  std::exception_ptr m_fault;
  std::thread m_worker;
};

}  // namespace zecli
