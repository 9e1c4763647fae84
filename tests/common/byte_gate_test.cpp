// The byte gate: waits until bytes fit, serves requests in the order they
// came, lets an oversized one through alone, and ends its waits on close.
#include "common/byte_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sorvane::common {
namespace {

using namespace std::chrono_literals;

// Enters `gate` for `bytes` on a thread of its own; `waiting` is set once it
// is known to wait.
struct Entrant {
  Entrant(ByteGate& gate, std::size_t bytes, std::vector<std::size_t>& order, std::mutex& order_mutex)
      : thread([&, bytes] {
          ticket = gate.enter(bytes, [this] { waiting = true; }, 1ms);
          std::lock_guard lock(order_mutex);
          order.push_back(bytes);
        }) {}
  void wait_until_waiting() const {
    while (!waiting) std::this_thread::yield();
  }
  std::atomic<bool> waiting{false};
  ByteGate::Ticket ticket;
  std::thread thread;
};

TEST(ByteGate, WaitsForRoomInTheOrderRequestsCame) {
  ByteGate gate(10);
  std::vector<std::size_t> order;
  std::mutex order_mutex;
  std::optional<ByteGate::Ticket> first = gate.enter(6);
  EXPECT_EQ(gate.held(), 6u);

  Entrant large(gate, 6, order, order_mutex);
  large.wait_until_waiting();
  // It would fit beside the first, but the large one asked before it.
  Entrant small(gate, 1, order, order_mutex);
  small.wait_until_waiting();
  EXPECT_EQ(gate.held(), 6u);

  first.reset();
  large.thread.join();
  small.thread.join();
  EXPECT_EQ(order, (std::vector<std::size_t>{6, 1}));
  EXPECT_EQ(gate.held(), 7u);
  EXPECT_EQ(gate.peak(), 7u);
  large.ticket = {};
  small.ticket = {};
  EXPECT_EQ(gate.held(), 0u);

  // Larger than the whole gate: through when it is alone.
  ByteGate::Ticket oversized = gate.enter(25);
  EXPECT_EQ(gate.held(), 25u);
  EXPECT_EQ(gate.peak(), 25u);
}

TEST(ByteGate, TheWaitCanMakeRoomAndCloseEndsIt) {
  ByteGate gate(10);
  std::optional<ByteGate::Ticket> kept = gate.enter(8);
  // What the waiting thread frees while it waits (an answer expiring).
  const ByteGate::Ticket entered = gate.enter(5, [&] { kept.reset(); }, 1ms);
  EXPECT_EQ(entered.bytes(), 5u);
  EXPECT_EQ(gate.held(), 5u);

  std::vector<std::size_t> order;
  std::mutex order_mutex;
  Entrant blocked(gate, 6, order, order_mutex);
  blocked.wait_until_waiting();
  gate.close();
  blocked.thread.join();
  EXPECT_EQ(blocked.ticket.bytes(), 0u) << "a closed gate hands out empty tickets";
  EXPECT_EQ(gate.enter(1).bytes(), 0u);
  EXPECT_EQ(gate.held(), 5u);
}

}  // namespace
}  // namespace sorvane::common
