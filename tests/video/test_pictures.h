#pragma once
// Small real pictures for the commands that save only whole JPEG or PNG data.
#include <cairo.h>
#include <turbojpeg.h>

#include <string>
#include <vector>

namespace sorvane::video::testing {

// A grey JPEG of `width` x `height` pixels of busy texture, so most of its
// bytes are picture data rather than headers.
inline std::string jpeg_picture(int width = 64, int height = 36) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>((x * 37 + y * 91) ^ (x * y));
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(encoder, pixels.data(), width, width, height, TJPF_GRAY, &out, &size, TJSAMP_GRAY, 80, 0);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(encoder);
  return bytes;
}

// A blank PNG of `width` x `height` pixels.
inline std::string png_picture(int width = 64, int height = 36) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::string bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* into, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

}  // namespace sorvane::video::testing
