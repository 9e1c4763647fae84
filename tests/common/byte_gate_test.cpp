// The byte gate: waits until bytes fit, serves requests in the order they
// came (those ahead of the line first), lets an oversized one through
// alone, and ends its waits on close.
#include "common/byte_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace sorvane::common {
namespace {

using namespace std::chrono_literals;

// Enters `gate` for `bytes` on a thread of its own.
struct Entrant {
  Entrant(ByteGate& gate, std::size_t bytes, ByteGate::Turn turn = ByteGate::Turn::kInLine)
      : thread([&gate, bytes, turn, this] { ticket = gate.enter(bytes, turn, [this] { waiting = true; }, 1ms); }) {}
  ~Entrant() {
    if (thread.joinable()) thread.join();
  }
  // Returns once the request is known to wait.
  void wait_until_waiting() const {
    while (!waiting) std::this_thread::yield();
  }
  std::atomic<bool> waiting{false};
  ByteGate::Ticket ticket;
  std::thread thread;
};

TEST(ByteGate, WaitsForRoomInTurn) {
  ByteGate gate(10);
  std::optional<ByteGate::Ticket> first = gate.enter(6);
  Entrant large(gate, 6);
  large.wait_until_waiting();
  Entrant small(gate, 1);
  small.wait_until_waiting();
  Entrant ahead(gate, 5, ByteGate::Turn::kAheadOfLine);
  ahead.wait_until_waiting();
  EXPECT_EQ(gate.held(), 6u) << "the small one fits but waits behind the large one";

  first.reset();
  ahead.thread.join();
  EXPECT_EQ(ahead.ticket.bytes(), 5u) << "ahead of the line went first, though it came last";
  EXPECT_EQ(gate.held(), 5u) << "the small one still waits behind the large one";

  ahead.ticket = {};
  large.thread.join();
  small.thread.join();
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
  const ByteGate::Ticket entered = gate.enter(5, ByteGate::Turn::kInLine, [&] { kept.reset(); }, 1ms);
  EXPECT_EQ(entered.bytes(), 5u);
  EXPECT_EQ(gate.held(), 5u);

  Entrant blocked(gate, 6);
  blocked.wait_until_waiting();
  gate.close();
  blocked.thread.join();
  EXPECT_EQ(blocked.ticket.bytes(), 0u) << "a closed gate hands out empty tickets";
  EXPECT_EQ(gate.enter(1).bytes(), 0u);
  EXPECT_EQ(gate.held(), 5u);
}

}  // namespace
}  // namespace sorvane::common
