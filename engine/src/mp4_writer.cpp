/*
 * Connects libav's MPEG-4 muxer to the output target's file descriptor through custom read, write
 * and seek callbacks. The order of calls is open, add_stream for each encoder, write_header, the
 * packets, then write_trailer; the target and session are held by reference and must outlive the
 * writer. A cancel makes write_bytes return AVERROR_EXIT, which write and write_trailer turn into
 * a stopped status instead of a failure.
 */
#include "mp4_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern "C" {
#include <libavutil/mem.h>
}

namespace sorvane::engine {
namespace {

constexpr int kIoBufferSize = 1 << 16;

}  // namespace

Result<std::unique_ptr<Mp4Writer>> Mp4Writer::open(OutputTarget& target, ExportSession& session) {
  // Held by a unique_ptr from the start, so the destructor releases whatever was set up when a
  // later step returns early.
  std::unique_ptr<Mp4Writer> writer(new Mp4Writer(target, session));
  // Named as a file URL: moving the index re-opens the file by this name.
  const std::string url = "file:" + target.temp_path();
  const int allocated = avformat_alloc_output_context2(&writer->format_, nullptr, "mp4", url.c_str());
  if (allocated < 0) return av_failure("Cannot set up the MPEG-4 writer", allocated);

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return Status::failure("Cannot allocate the output buffer");
  writer->io_ = avio_alloc_context(buffer, kIoBufferSize, 1, writer.get(), &read_bytes,
                                   &write_bytes, &seek);
  // The buffer passes to the I/O context only when that was created; until then it has to be freed
  // here.
  if (writer->io_ == nullptr) {
    av_free(buffer);
    return Status::failure("Cannot allocate the output stream");
  }
  writer->io_->seekable = AVIO_SEEKABLE_NORMAL;
  writer->format_->pb = writer->io_;
  // Tells libav that the I/O context belongs to the caller, so the destructor has to free it.
  writer->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Moving the index to the front re-reads the file by its name; that read
  // goes through libav's own I/O, which polls this callback.
  writer->format_->interrupt_callback = session.interrupt_callback();
  return writer;
}

Mp4Writer::~Mp4Writer() {
  avformat_free_context(format_);
  // Freed through the context, not through the pointer from open, because libav may have replaced
  // the buffer with another.
  if (io_ != nullptr) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

// Has to be asked before the encoder is opened, as an encoder decides then whether its headers go
// into extradata.
bool Mp4Writer::needs_global_header() const {
  return (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

Result<int> Mp4Writer::add_stream(const AVCodecContext* encoder) {
  AVStream* stream = avformat_new_stream(format_, nullptr);
  if (stream == nullptr) return Status::failure("Cannot add a stream to the MPEG-4 writer");
  // Copies from an encoder that is already open, so that its extradata and final settings are
  // included.
  const int copied = avcodec_parameters_from_context(stream->codecpar, encoder);
  if (copied < 0) return av_failure("Cannot describe the stream to the MPEG-4 writer", copied);
  stream->time_base = encoder->time_base;
  stream->avg_frame_rate = encoder->framerate;
  stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
  return stream->index;
}

Status Mp4Writer::write_header() {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_, &options);
  // avformat_write_header leaves options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&options);
  if (written < 0) return av_failure("Cannot write the MPEG-4 header", written);
  return Status::ok();
}

Status Mp4Writer::write(AVPacket* packet, int stream_index, AVRational encoder_time_base) {
  packet->stream_index = stream_index;
  // The muxer may change a stream's time base while writing the header, so the stream's present
  // value is used rather than the one set in add_stream.
  av_packet_rescale_ts(packet, encoder_time_base, format_->streams[stream_index]->time_base);
  const int written = av_interleaved_write_frame(format_, packet);
  // The exit code alone is not enough: it counts as a stop only if the session was really asked to
  // cancel.
  if (written == AVERROR_EXIT && session_.cancel_requested()) return Status::stopped();
  if (written < 0) return av_failure("Cannot write to the output file", written);
  return Status::ok();
}

Status Mp4Writer::write_trailer() {
  const int written = av_write_trailer(format_);
  if (written == AVERROR_EXIT && session_.cancel_requested()) return Status::stopped();
  if (written < 0) return av_failure("Cannot finish the MPEG-4 file", written);
  // Writes are buffered, so a failed flush can show up only in the I/O context's error field while
  // the trailer call itself succeeds.
  if (io_->error < 0) return av_failure("Cannot write to the output file", io_->error);
  return Status::ok();
}

int Mp4Writer::write_bytes(void* opaque, uint8_t* data, int size) {
  auto* writer = static_cast<Mp4Writer*>(opaque);
  if (writer->session_.cancel_requested()) return AVERROR_EXIT;
  int done = 0;
  // A write may take fewer bytes than offered: if 40000 of 65536 are accepted, the next pass
  // offers the remaining 25536. EINTR repeats the same piece.
  while (done < size) {
    const ssize_t n = ::write(writer->target_.fd(), data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    done += static_cast<int>(n);
  }
  return done;
}

int Mp4Writer::read_bytes(void* opaque, uint8_t* data, int size) {
  auto* writer = static_cast<Mp4Writer*>(opaque);
  ssize_t n;
  do {
    n = ::read(writer->target_.fd(), data, static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return AVERROR(errno);
  // libav expects the end of the file as AVERROR_EOF, not as a count of zero.
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int64_t Mp4Writer::seek(void* opaque, int64_t offset, int whence) {
  auto* writer = static_cast<Mp4Writer*>(opaque);
  const int fd = writer->target_.fd();
  // A size query answers with the file's length and must leave the position alone.
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a libav flag that lseek does not know, so it is masked out.
  const off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

}  // namespace sorvane::engine
