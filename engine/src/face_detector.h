// Faces in a picture, behind an interface so analyses can run with the
// packaged detector or with a scripted one in tests.
#pragma once

#include <memory>
#include <vector>

#include "rgba_bitmap.h"

namespace sorvane::engine {

// A face's bounding box as shares of the picture's width and height.
struct FaceBox {
  double width = 0;
  double height = 0;
};

class FaceDetector {
 public:
  virtual ~FaceDetector() = default;
  // The faces found; none when detection fails.
  virtual std::vector<FaceBox> detect(const RgbaBitmap& picture) = 0;
};

// The detector the engine ships with: OpenCV's frontal-face Haar cascade
// from the system's model folder. When the model cannot be loaded it finds
// no faces.
std::unique_ptr<FaceDetector> make_packaged_face_detector();

}  // namespace sorvane::engine
