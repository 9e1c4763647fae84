// The cinematic edit laid out on the output timeline, as pure data: where
// each clip's picture and sound sit (one track, or two tracks that overlap
// for crossfades and carry a slow-motion replay), the replay messages, and
// the times the sound and the picture fades are built from. Nothing here
// reads a file: the clips' facts come in, the layout goes out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media_time.h"

namespace sorvane::engine {

// What the layout needs to know of one clip of the edit.
struct ClipFacts {
  MediaTime start;     // trim in, source time
  MediaTime duration;  // length of the range, source time
  bool has_video = false;
  bool has_audio = false;
  double width = 1920, height = 1080;  // natural size of the first picture
  int quarter_turns = 0;               // display rotation, clockwise
};

enum class ReplayStyle { after = 0, inline_once = 1, inline_repeat = 2 };

struct ReplayRequest {
  int clip = -1;          // -1: none
  double position = 0;    // source second of the moment
  double length = 0;      // timeline seconds of the slowed moment
  double speed = 0;       // playback rate, below 1 for slow motion
  int style = 0;          // anything but 1 and 2 plays after the clip
};

struct EditRequest {
  std::vector<ClipFacts> clips;
  int intro_count = 0;
  int outro_count = 0;
  std::vector<int> transition_kinds;         // empty: no crossfades asked
  std::vector<double> transition_durations;  // seconds, one per clip
  ReplayRequest replay;
};

// One clip as placed on the timeline.
struct ClipPlacement {
  int clip = 0;
  int track = 0;  // 0 = A, 1 = B
  MediaTime start, duration;  // duration includes an inline replay's extra time
  double width = 1920, height = 1080;
  int quarter_turns = 0;
  MediaTime fade_in;            // crossfade into this clip
  MediaTime replay_source_start;
  MediaTime replay_source_span;
  MediaTime replay_timeline;    // the slowed copy after the clip (replay after)
  MediaTime end() const { return start + duration; }
  MediaTime segment_length() const { return duration + replay_timeline; }
};

// A source range on one track; a picture piece whose timeline length
// differs from its source length plays slowed (or sped) to fit.
struct PicturePiece {
  int clip = 0;
  int track = 0;
  MediaTime at, length;
  MediaTime source_start, source_length;
};

struct SoundPiece {
  int clip = 0;
  int track = 0;
  MediaTime at, length;
  MediaTime source_start;
};

struct CinematicTimeline {
  bool two_track = false;
  std::vector<ClipPlacement> placements;
  std::vector<PicturePiece> pictures;
  std::vector<SoundPiece> sounds;
  std::vector<std::string> messages;  // printed in this order

  MediaTime total;             // T
  int outro_count = 0;         // o
  int content_count = 0;       // n
  MediaTime music_end;         // M
  MediaTime bed_in;            // F
  MediaTime last_content_start;  // L
};

CinematicTimeline lay_out_edit(const EditRequest& edit);

}  // namespace sorvane::engine
