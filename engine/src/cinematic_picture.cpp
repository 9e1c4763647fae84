/*
 * Composes the video one output frame at a time. Each call closes the sources that are finished,
 * moves to the current instruction, fetches and covers the picture of each visible layer from the
 * bottom up, blends them, and then opens sources due within the next second. The cursors over
 * instructions and upcoming pieces only move forward, so frame indexes must not go back. Layer
 * pictures are borrowed from the open sources; closing happens at the start of a call so that the
 * returned picture survives until the next one.
 */
#include "cinematic_picture.h"

#include <algorithm>
#include <cmath>

#include "output_frames.h"
#include "picture_blend.h"
#include "picture_cover.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace sorvane::engine {
namespace {

constexpr AVRational kCinematicRate{30, 1};
// A source is opened this long before its first picture is shown.
constexpr MediaTime kOpenAhead{600};

// At 600 ticks and 30 frames per second a frame is 20 ticks, so the division leaves no remainder:
// frame 45 is at tick 900.
MediaTime frame_time(int64_t index) {
  return {index * kTimescale * kCinematicRate.den / kCinematicRate.num};
}

// The source instant a piece shows at output frame `index`, exact on the
// base 1/(600 * rate): slowed pieces scale the elapsed time by their speed.
SourceInstant instant_in_piece(const PicturePiece& piece, int64_t index) {
  // Both terms count in 1/18000 s, which avoids rounding: frame 45 is 27000, a piece placed at
  // tick 600 is 18000, and the difference of 9000 is half a second.
  const int64_t elapsed = index * kTimescale * kCinematicRate.den - piece.at.ticks * kCinematicRate.num;
  // A slowed piece scales by source length over shown length: 600 source ticks shown for 1200 turn
  // 9000 into 4500. The lower bound of 1 keeps a piece of zero length from dividing by zero.
  const int64_t source_elapsed =
      piece.length == piece.source_length
          ? elapsed
          : av_rescale(elapsed, piece.source_length.ticks, std::max<int64_t>(piece.length.ticks, 1));
  return {piece.source_start.ticks * kCinematicRate.num + source_elapsed,
          AVRational{1, static_cast<int>(kTimescale * kCinematicRate.num)}};
}

// Filter text that turns a picture upright, crops it centred to the
// frame's proportions and scales it to the frame.
std::string centred_cover_chain(const AVFrame* picture, int quarter_turns) {
  ClipPlacement shape;
  shape.width = picture->width;
  shape.height = picture->height;
  shape.quarter_turns = quarter_turns;
  const AspectFill fill = aspect_fill(shape);
  // The crop is the output frame measured in source pixels. A display of 1440 x 1080 with a scale
  // of 4/3 gives a crop of 1440 x 810 at y = 135. The min calls stop rounding from pushing the
  // crop past the picture's edge.
  const PictureSize display{static_cast<int>(fill.display_width), static_cast<int>(fill.display_height)};
  PixelRect crop;
  crop.width = std::min(display.width, static_cast<int>(std::lround(kCinematicWidth / fill.scale)));
  crop.height = std::min(display.height, static_cast<int>(std::lround(kCinematicHeight / fill.scale)));
  crop.x = (display.width - crop.width) / 2;
  crop.y = (display.height - crop.height) / 2;
  return cover_chain(quarter_turns, display, crop, kCinematicWidth, kCinematicHeight);
}

}  // namespace

VideoFormat cinematic_video_format() {
  return VideoFormat{kCinematicWidth, kCinematicHeight, kCinematicRate, AVRational{1, 1}};
}

// Keeps a reference to the timeline, which must outlive this object. The pieces are copied because
// they are sorted by start here, while piece_at searches them in the timeline's own order.
CinematicPicture::CinematicPicture(const CinematicTimeline& timeline, std::vector<std::string> clip_paths,
                                   const AVIOInterruptCB& interrupt)
    : timeline_(timeline),
      clip_paths_(std::move(clip_paths)),
      interrupt_(interrupt),
      format_(cinematic_video_format()),
      instructions_(picture_instructions(timeline)),
      upcoming_(timeline.pictures) {
  std::stable_sort(upcoming_.begin(), upcoming_.end(),
                   [](const PicturePiece& a, const PicturePiece& b) { return a.at < b.at; });
  // A clip shown by several pieces stays open until the latest of their ends.
  for (const PicturePiece& piece : upcoming_) {
    MediaTime& last = last_use_[piece.clip];
    last = std::max(last, piece.at + piece.length);
  }
}

// Opens a clip on first use. The entry is added only after the open succeeds, so a failure leaves
// none behind. The returned pointer stays valid while other clips are opened, since map entries do
// not move; only close_finished ends it.
Result<CinematicPicture::OpenSource*> CinematicPicture::source(int clip) {
  auto found = open_.find(clip);
  if (found != open_.end()) return &found->second;
  auto reader = SourcePictureReader::open(clip_paths_.at(clip), interrupt_);
  if (!reader.is_ok()) return reader.status();
  OpenSource& opened = open_[clip];
  opened.reader = std::move(reader.value());
  return &opened;
}

// The end is exclusive, so at a cut the starting piece is found and not the ending one. Null means
// the track has a gap at this instant.
const PicturePiece* CinematicPicture::piece_at(int track, MediaTime t) const {
  for (const PicturePiece& piece : timeline_.pictures)
    if (piece.track == track && piece.at <= t && t < piece.at + piece.length) return &piece;
  return nullptr;
}

Result<const AVFrame*> CinematicPicture::cover_frame(OpenSource& source, const ClipPlacement& placement,
                                                     const AVFrame* picture) {
  // An upright picture that already has the output size, pixel format and range needs no filter
  // and is passed on uncopied.
  if (placement.quarter_turns % 4 == 0 && picture->width == kCinematicWidth &&
      picture->height == kCinematicHeight && picture->format == AV_PIX_FMT_YUV420P &&
      picture->color_range != AVCOL_RANGE_JPEG)
    return picture;
  // Slowed pictures repeat: the covered form of one is made once.
  if (source.filled && source.filled_timestamp == picture->best_effort_timestamp)
    return static_cast<const AVFrame*>(source.filled.get());
  const PictureShape shape = PictureShape::of(picture);
  // A filter is built for one picture shape; a stream that changes shape midway gets a new one.
  if (!source.fill || !(source.fill->shape() == shape)) {
    auto built = PictureFilter::build(shape, centred_cover_chain(picture, placement.quarter_turns));
    if (!built.is_ok()) return built.status();
    source.fill.emplace(std::move(built.value()));
  }
  auto filled = source.fill->run(picture);
  if (!filled.is_ok()) return filled.status();
  source.filled = std::move(filled.value());
  source.filled_timestamp = picture->best_effort_timestamp;
  return static_cast<const AVFrame*>(source.filled.get());
}

// A null picture with an ok status is not an error: the track has no piece here or the reader has
// no picture, and frame() leaves the layer out.
Result<const AVFrame*> CinematicPicture::layer_picture(const PictureLayer& layer, int64_t index, MediaTime t) {
  const PicturePiece* piece = piece_at(layer.track, t);
  if (piece == nullptr) return static_cast<const AVFrame*>(nullptr);
  auto opened = source(piece->clip);
  if (!opened.is_ok()) return opened.status();
  OpenSource& source = *opened.value();
  auto picture = source.reader->picture_at(instant_in_piece(*piece, index));
  if (!picture.is_ok() || picture.value() == nullptr) return picture;
  return cover_frame(source, timeline_.placements.at(layer.placement), picture.value());
}

Result<const AVFrame*> CinematicPicture::compose(const std::vector<Visible>& visible) {
  // frame() drops layers of zero opacity, so in practice this is the empty case: a gap shows one
  // black picture, allocated once and reused.
  if (visible.empty() || (visible.size() == 1 && visible[0].opacity <= 0)) {
    if (!black_) {
      auto allocated = allocate_output_picture(format_);
      if (!allocated.is_ok()) return allocated.status();
      black_ = std::move(allocated.value());
      fill_black(black_.get());
    }
    return static_cast<const AVFrame*>(black_.get());
  }
  if (visible.size() == 1 && visible[0].opacity >= 1) return visible[0].picture;
  // The encoder may still hold the last canvas: draw on a free one.
  if (!canvas_ || !av_frame_is_writable(canvas_.get())) {
    auto allocated = allocate_output_picture(format_);
    if (!allocated.is_ok()) return allocated.status();
    canvas_ = std::move(allocated.value());
  }
  if (visible[0].opacity >= 1) {
    if (const int copied = av_frame_copy(canvas_.get(), visible[0].picture); copied < 0)
      return av_failure("Cannot copy a picture", copied);
  } else {
    // A reused canvas still holds an earlier frame, so it must be cleared before a translucent
    // bottom layer is blended. An opaque one overwrites it by copying.
    fill_black(canvas_.get());
    blend_over(canvas_.get(), visible[0].picture, visible[0].opacity);
  }
  for (size_t i = 1; i < visible.size(); ++i) blend_over(canvas_.get(), visible[i].picture, visible[i].opacity);
  return static_cast<const AVFrame*>(canvas_.get());
}

Status CinematicPicture::open_upcoming(MediaTime t, int64_t index) {
  while (next_upcoming_ < upcoming_.size() && upcoming_[next_upcoming_].at <= t + kOpenAhead) {
    // The cursor moves before the checks, so each piece is considered once. Pieces that have
    // already begun are skipped because layer_picture opens them on demand.
    const PicturePiece& piece = upcoming_[next_upcoming_++];
    if (piece.at <= t || open_.count(piece.clip) != 0) continue;
    // Opened and positioned before its turn, so the cut itself does not stall.
    auto opened = source(piece.clip);
    if (!opened.is_ok()) return opened.status();
    // Asks for the picture of the first output frame that will show this piece, not of the piece's
    // start, which may fall between two frames.
    const int64_t first = std::max<int64_t>(index, first_frame_at_or_after(piece.at, kCinematicRate));
    auto positioned = opened.value()->reader->picture_at(instant_in_piece(piece, first));
    if (!positioned.is_ok()) return positioned.status();
  }
  return Status::ok();
}

void CinematicPicture::close_finished(MediaTime t) {
  for (auto it = open_.begin(); it != open_.end();) {
    // A clip whose last piece ends exactly at t is finished, matching the exclusive end in
    // piece_at.
    if (last_use_[it->first] <= t)
      it = open_.erase(it);
    else
      ++it;
  }
}

Result<const AVFrame*> CinematicPicture::frame(int64_t index) {
  const MediaTime t = frame_time(index);
  close_finished(t);
  while (instruction_ < instructions_.size() && instructions_[instruction_].end <= t) ++instruction_;
  std::vector<Visible> visible;
  if (instruction_ < instructions_.size() && instructions_[instruction_].start <= t) {
    const auto& layers = instructions_[instruction_].layers;
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {  // bottom first
      const double opacity = layer->opacity_at(t);
      // Skipped before layer_picture, so an invisible layer neither opens nor decodes its source.
      if (opacity <= 0) continue;
      auto picture = layer_picture(*layer, index, t);
      if (!picture.is_ok()) return picture.status();
      if (picture.value() != nullptr) visible.push_back({picture.value(), opacity});
    }
  }
  auto composed = compose(visible);
  if (!composed.is_ok()) return composed;
  if (Status opened = open_upcoming(t, index); !opened.is_ok()) return opened;
  return composed;
}

}  // namespace sorvane::engine
