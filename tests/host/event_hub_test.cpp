// The event log: ids, pages, resuming, the roster of running calls every
// stream opens with, large answers kept aside, and the limit on streams.
#include "host/event_hub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::host {
namespace {

using namespace std::chrono_literals;

// Looks at the frame's text, so it depends on the exact spelling that `sse_frame` gives the event
// field.
bool is_roster(const std::string& frame) { return frame.find(R"("event":"stream-calls")") != std::string::npos; }

// Every frame a subscription has ready now, keep-alives, the opening retry
// line and the roster left out.
std::vector<std::string> ready_frames(EventHub::Subscription& subscription) {
  // Reading consumes: a second call returns only what came in since the first.
  std::vector<std::string> frames;
  for (;;) {
    auto frame = subscription.next(0ms);
    // With no time to wait, a keep-alive means nothing is pending and nullopt means the stream has
    // ended; either one finishes the batch.
    if (!frame || *frame == ":\n\n") return frames;
    if (frame->rfind("retry:", 0) == 0 || is_roster(*frame)) continue;
    frames.push_back(*frame);
  }
}

// The roster a fresh subscription opens with, after what it replays.
nlohmann::json roster_of(EventHub::Subscription& subscription) {
  for (;;) {
    auto frame = subscription.next(0ms);
    // Frames before the roster are thrown away on the way, so a test that also wants the replay
    // needs another subscription. Null means no roster came.
    if (!frame || *frame == ":\n\n") return nullptr;
    if (!is_roster(*frame)) continue;
    // The JSON starts at the first brace; the blank line that closes the frame is whitespace to
    // the parser.
    const auto data = frame->substr(frame->find('{'));
    return nlohmann::json::parse(data)["payload"];
  }
}

std::string answer_frame(std::uint64_t id, const std::string& call) {
  return sse_frame(id, "ipc-answer", R"({"call":")" + call + R"("})");
}

// Registers and answers in one go, so the call never shows as running afterwards. Only the answer
// takes an event id, which is why the ids expected below count answers and broadcasts alone.
void answer(EventHub& hub, const std::string& page, const std::string& call) {
  hub.open_call(page, call);
  hub.answer_call(page, call, "ipc-answer", R"({"call":")" + call + R"("})");
}

TEST(EventHubTest, FramesCarryIdsAndOneDataLine) {
  // The `\n` in the raw string is a backslash and a letter, so the payload stays on one data line.
  EXPECT_EQ(sse_frame(7, "media-copy-progress", R"({"a":"x\ny"})"),
            "id: 7\ndata: {\"event\":\"media-copy-progress\",\"payload\":{\"a\":\"x\\ny\"}}\n\n");
  // Id 0 leaves out the id line, so a browser keeps the last id it saw.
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
  // A name with a space in it is dropped: neither stream below receives a frame for it.
  hub.publish("bad name", 1);
  // Ids are shared by all pages: the broadcast is 1, the answer for `me` 2 and the one for `them`
  // 3, so a page sees gaps in its own sequence.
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
  // The broadcast with id 1 is left out as older than the page, and id 3 belongs to another page.
  EXPECT_EQ(ready_frames(*stream), (std::vector<std::string>{answer_frame(2, "1")}));
}

TEST(EventHubTest, AResumedStreamGetsWhatItMissedOnce) {
  EventHub hub;
  answer(hub, "p", "1");
  hub.publish("media-copy-progress", {{"progress", 0.1}});
  answer(hub, "p", "2");
  hub.publish("media-copy-file-complete", {{"index", 1}});
  // The given id is the last one received, so the replay starts at 3; with 4 nothing is left to
  // send.
  auto resumed = hub.subscribe({"p", 2});
  EXPECT_EQ(ready_frames(*resumed), (std::vector<std::string>{answer_frame(3, "2"), sse_frame(4, "media-copy-file-complete", R"({"index":1})")}));
  auto up_to_date = hub.subscribe({"p", 4});
  EXPECT_TRUE(ready_frames(*up_to_date).empty());
}

TEST(EventHubTest, EveryStreamOpensWithTheCallsStillRunningAfterItsReplay) {
  EventHub hub;
  const auto lost = hub.open_call("p", "lost");
  const auto running = hub.open_call("p", "running");
  hub.open_call("other", "theirs");
  hub.answer_call("p", "lost", "ipc-answer", R"({"call":"lost"})");
  // The answer is dropped before the page ever connected.
  for (std::size_t i = 0; i < EventHub::kMaxKeptEvents; ++i) hub.publish("media-copy-progress", {{"i", i}});
  // Once as a first connection and once as a resumed one, because both must open with the roster.
  for (const std::optional<std::uint64_t> last : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(1)}) {
    auto stream = hub.subscribe({"p", last});
    const auto roster = roster_of(*stream);
    EXPECT_EQ(roster["running"], nlohmann::json::array({"running"}));
    // `through` lies above the number of each call registered so far. A call numbered below it and
    // absent from `running`, like `lost`, is no longer awaiting an answer.
    EXPECT_GT(roster["through"].get<std::uint64_t>(), running);
    EXPECT_GT(running, lost);
  }
  // Later registrations count above every roster already sent.
  auto earlier = hub.subscribe({"p", std::nullopt});
  EXPECT_GT(hub.open_call("p", "next"), roster_of(*earlier)["through"].get<std::uint64_t>());

  // A large number of dropped answers is no different: none is remembered,
  // the roster alone tells.
  for (int i = 0; i < 5000; ++i) answer(hub, "p", "gone-" + std::to_string(i));
  auto after_many = hub.subscribe({"p", std::nullopt});
  // The array is compared in order: `next` stands first although it was registered after
  // `running`.
  EXPECT_EQ(roster_of(*after_many)["running"], nlohmann::json::array({"next", "running"}));
}

TEST(EventHubTest, AnAnswerTooLargeForTheStreamIsFetchedOnceByItsPage) {
  EventHub hub;
  auto stream = hub.subscribe({"p", std::nullopt});
  // Larger than the whole log: it must still reach the page.
  const std::string value(EventHub::kMaxKeptBytes + 1000, 'A');
  const std::string payload = R"({"call":"7","resolved":true,"value":")" + value + R"("})";
  hub.open_call("p", "7");
  hub.answer_call("p", "7", "ipc-answer", payload);
  const auto frames = ready_frames(*stream);
  ASSERT_EQ(frames.size(), 1u);
  const auto pointer = nlohmann::json::parse(frames[0].substr(frames[0].find('{')))["payload"];
  EXPECT_EQ(pointer["call"], "7");
  const std::string token = pointer["parcel"];
  // Only a short pointer with the call and a token goes through the stream, not the value itself.
  EXPECT_LT(frames[0].size(), 1000u);
  // The refused attempt must not use the parcel up, as the next line still fetches it whole.
  EXPECT_EQ(hub.take_parcel("other", token), std::nullopt) << "another page's parcel";
  EXPECT_EQ(hub.take_parcel("p", token), payload);
  EXPECT_EQ(hub.take_parcel("p", token), std::nullopt) << "once only";

  // A small answer travels in the stream itself; a large broadcast is kept
  // even when it alone is over the log's size.
  answer(hub, "p", "8");
  // The pointer frame took id 1, so this answer has id 2.
  EXPECT_EQ(ready_frames(*stream), (std::vector<std::string>{answer_frame(2, "8")}));
  hub.publish("big", std::string(EventHub::kMaxKeptBytes + 10, 'b'));
  EXPECT_EQ(ready_frames(*stream).size(), 1u);
}

TEST(EventHubTest, AnIdFromAnotherRunMeansEveryOpenCallIsLost) {
  EventHub hub;
  answer(hub, "p", "1");
  // No event here has reached id 500, so the number must stem from an earlier run. The gap notice
  // comes first, without an id, and the kept answers follow from the start.
  auto resumed = hub.subscribe({"p", 500});
  EXPECT_EQ(ready_frames(*resumed), (std::vector<std::string>{sse_frame(0, "stream-gap", R"({"restarted":true})"),
                                                              answer_frame(1, "1")}));
}

TEST(EventHubTest, NewStreamsEndTheOldestBeyondTheLimit) {
  EventHub hub;
  std::vector<std::shared_ptr<EventHub::Subscription>> streams;
  // `<=` opens one stream more than allowed, which ends the first.
  for (std::size_t i = 0; i <= EventHub::kMaxStreams; ++i) streams.push_back(hub.subscribe({"p", std::nullopt}));
  EXPECT_EQ(streams.front()->next(0ms), std::nullopt);
  EXPECT_EQ(streams[1]->next(0ms), "retry: 500\n\n");
  // A stream that went away frees its place.
  streams.pop_back();
  // Were the dropped stream still counted, this one would go over the limit and end `streams[1]`,
  // now the oldest.
  streams.push_back(hub.subscribe({"p", std::nullopt}));
  EXPECT_TRUE(is_roster(streams[1]->next(0ms).value_or("")));
}

TEST(EventHubTest, AStreamThatFellBehindEndsAndAClosedHubEndsEveryStream) {
  EventHub hub;
  auto slow = hub.subscribe({"p", std::nullopt});
  // One event more than the log keeps, with nothing read meanwhile, so the first is gone before
  // the stream could send it.
  for (std::size_t i = 0; i <= EventHub::kMaxKeptEvents; ++i) hub.publish("media-copy-progress", {{"i", i}});
  ASSERT_EQ(slow->next(0ms), "retry: 500\n\n");
  ASSERT_TRUE(is_roster(slow->next(0ms).value_or("")));
  // The opening frames still come, then the stream ends instead of skipping the lost event
  // silently.
  EXPECT_EQ(slow->next(0ms), std::nullopt);

  auto open = hub.subscribe({"p", std::nullopt});
  EXPECT_EQ(open->next(0ms), "retry: 500\n\n");
  EXPECT_TRUE(is_roster(open->next(0ms).value_or("")));
  EXPECT_EQ(open->next(0ms), ":\n\n") << "a keep-alive when nothing happens";
  // What was published before the close still reaches the open stream
  // (the answer to a restart comes just before the server stops); then it ends.
  answer(hub, "p", "1");
  hub.close();
  ASSERT_TRUE(open->next(1s).value_or("").find(R"("payload":{"call":"1"})") != std::string::npos);
  EXPECT_EQ(open->next(1s), std::nullopt);
  hub.publish("media-copy-progress", 1);
  // Subscribing to a closed hub still gives a usable object, whose stream ends at the latest with
  // its second read.
  auto late = hub.subscribe({"p", std::nullopt});
  late->next(0ms);
  EXPECT_EQ(late->next(0ms), std::nullopt);
}

TEST(EventHubTest, AWaitingStreamWakesForANewEvent) {
  EventHub hub;
  auto stream = hub.subscribe({"p", std::nullopt});
  // These two reads take the retry line and the roster, so that the read below has nothing ready
  // and must wait.
  stream->next(0ms);
  stream->next(0ms);
  std::thread publisher([&] {
    std::this_thread::sleep_for(50ms);
    hub.publish("media-copy-progress", 1);
  });
  // The 20 s are only a ceiling; a publish wakes the read at once. Should the event come before
  // the wait begins, the frame is the same.
  EXPECT_EQ(stream->next(20s), sse_frame(1, "media-copy-progress", "1"));
  // Joined before the hub goes out of scope, since the thread uses it by reference.
  publisher.join();
}

}  // namespace
}  // namespace sorvane::host
