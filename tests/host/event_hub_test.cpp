// The event log: ids, pages, resuming and what a resumed page is told it lost.
#include "host/event_hub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::host {
namespace {

using namespace std::chrono_literals;

// Every frame a subscription has ready now, keep-alives and the opening
// retry line left out.
std::vector<std::string> ready_frames(EventHub::Subscription& subscription) {
  std::vector<std::string> frames;
  for (;;) {
    auto frame = subscription.next(0ms);
    if (!frame || *frame == ":\n\n") return frames;
    if (frame->rfind("retry:", 0) == 0) continue;
    frames.push_back(*frame);
  }
}

std::string answer_frame(std::uint64_t id, const std::string& call) {
  return sse_frame(id, "ipc-answer", R"({"call":")" + call + R"("})");
}

void answer(EventHub& hub, const std::string& page, const std::string& call) {
  hub.publish_to(page, "ipc-answer", R"({"call":")" + call + R"("})", call);
}

TEST(EventHubTest, FramesCarryIdsAndOneDataLine) {
  EXPECT_EQ(sse_frame(7, "media-copy-progress", R"({"a":"x\ny"})"),
            "id: 7\ndata: {\"event\":\"media-copy-progress\",\"payload\":{\"a\":\"x\\ny\"}}\n\n");
  EXPECT_EQ(sse_frame(0, "stream-gap", "{}"), "data: {\"event\":\"stream-gap\",\"payload\":{}}\n\n");
  for (const char* bad : {"", "a b", "x\ndata: y", "é"}) EXPECT_FALSE(is_valid_event_name(bad)) << bad;
  EXPECT_TRUE(is_valid_event_name("updater-download-progress"));
}

TEST(EventHubTest, APageSeesEventsForEveryoneAndOnlyItsOwnAnswers) {
  EventHub hub;
  auto mine = hub.subscribe({"me", std::nullopt});
  auto theirs = hub.subscribe({"them", std::nullopt});
  hub.publish("media-copy-progress", {{"progress", 0.5}});
  answer(hub, "me", "1");
  answer(hub, "them", "1");
  hub.publish("bad name", 1);
  EXPECT_EQ(ready_frames(*mine),
            (std::vector<std::string>{sse_frame(1, "media-copy-progress", R"({"progress":0.5})"), answer_frame(2, "1")}));
  EXPECT_EQ(ready_frames(*theirs),
            (std::vector<std::string>{sse_frame(1, "media-copy-progress", R"({"progress":0.5})"), answer_frame(3, "1")}));
}

TEST(EventHubTest, AFirstConnectionGetsTheAnswersThatBeatItButNoOlderBroadcasts) {
  EventHub hub;
  hub.publish("media-copy-progress", {{"progress", 0.1}});
  answer(hub, "new-page", "1");
  answer(hub, "old-page", "9");
  auto stream = hub.subscribe({"new-page", std::nullopt});
  EXPECT_EQ(ready_frames(*stream), (std::vector<std::string>{answer_frame(2, "1")}));
}

TEST(EventHubTest, AResumedStreamGetsWhatItMissedOnce) {
  EventHub hub;
  answer(hub, "p", "1");
  hub.publish("media-copy-progress", {{"progress", 0.1}});
  answer(hub, "p", "2");
  hub.publish("media-copy-file-complete", {{"index", 1}});
  auto resumed = hub.subscribe({"p", 2});
  EXPECT_EQ(ready_frames(*resumed), (std::vector<std::string>{answer_frame(3, "2"), sse_frame(4, "media-copy-file-complete", R"({"index":1})")}));
  auto up_to_date = hub.subscribe({"p", 4});
  EXPECT_TRUE(ready_frames(*up_to_date).empty());
}

TEST(EventHubTest, AResumedPageIsToldWhichOfItsAnswersWereDropped) {
  EventHub hub;
  answer(hub, "p", "seen");
  answer(hub, "p", "lost");
  answer(hub, "other", "lost-too");
  for (std::size_t i = 0; i < EventHub::kMaxKeptEvents; ++i) hub.publish("media-copy-progress", {{"i", i}});
  answer(hub, "p", "kept");
  auto resumed = hub.subscribe({"p", 1});
  const auto frames = ready_frames(*resumed);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), sse_frame(0, "stream-gap", R"({"lost":["lost"],"restarted":false})"));
  EXPECT_EQ(frames.back(), answer_frame(EventHub::kMaxKeptEvents + 4, "kept"));
}

TEST(EventHubTest, AnIdFromAnotherRunMeansEveryOpenCallIsLost) {
  EventHub hub;
  answer(hub, "p", "1");
  auto resumed = hub.subscribe({"p", 500});
  EXPECT_EQ(ready_frames(*resumed), (std::vector<std::string>{sse_frame(0, "stream-gap", R"({"lost":[],"restarted":true})"),
                                                              answer_frame(1, "1")}));
}

TEST(EventHubTest, AStreamThatFellBehindEndsAndAClosedHubEndsEveryStream) {
  EventHub hub;
  auto slow = hub.subscribe({"p", std::nullopt});
  for (std::size_t i = 0; i <= EventHub::kMaxKeptEvents; ++i) hub.publish("media-copy-progress", {{"i", i}});
  ASSERT_EQ(slow->next(0ms), "retry: 500\n\n");
  EXPECT_EQ(slow->next(0ms), std::nullopt);

  auto open = hub.subscribe({"p", std::nullopt});
  EXPECT_EQ(open->next(0ms), "retry: 500\n\n");
  EXPECT_EQ(open->next(0ms), ":\n\n") << "a keep-alive when nothing happens";
  // What was published before the close still reaches the open stream
  // (the answer to a restart comes just before the server stops); then it ends.
  hub.publish_to("p", "ipc-answer", R"({"call":"1"})", "1");
  hub.close();
  ASSERT_TRUE(open->next(1s).value_or("").find(R"("payload":{"call":"1"})") != std::string::npos);
  EXPECT_EQ(open->next(1s), std::nullopt);
  hub.publish("media-copy-progress", 1);
  auto late = hub.subscribe({"p", std::nullopt});
  late->next(0ms);
  EXPECT_EQ(late->next(0ms), std::nullopt);
}

TEST(EventHubTest, AWaitingStreamWakesForANewEvent) {
  EventHub hub;
  auto stream = hub.subscribe({"p", std::nullopt});
  stream->next(0ms);
  std::thread publisher([&] {
    std::this_thread::sleep_for(50ms);
    hub.publish("media-copy-progress", 1);
  });
  EXPECT_EQ(stream->next(20s), sse_frame(1, "media-copy-progress", "1"));
  publisher.join();
}

}  // namespace
}  // namespace sorvane::host
