// The packaged face detector on OpenCV's Haar cascade. The model file comes
// with the system's opencv-data package; its path is fixed at build time.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "face_detector.h"

namespace sorvane::engine {
namespace {

// Faces smaller than this (pixels of the analysed picture, at most 640 × 360)
// are too small to frame a shot around.
constexpr int kMinFacePixels = 24;

class HaarFaceDetector final : public FaceDetector {
 public:
  HaarFaceDetector() {
    try {
      loaded_ = cascade_.load(SORVANE_FACE_CASCADE);
    } catch (const cv::Exception&) {
      loaded_ = false;
    }
  }

  std::vector<FaceBox> detect(const RgbaBitmap& picture) override {
    std::vector<FaceBox> faces;
    if (!loaded_ || picture.width <= 0 || picture.height <= 0 ||
        picture.bytes.size() < static_cast<size_t>(picture.width) * picture.height * 4)
      return faces;
    try {
      const cv::Mat rgba(picture.height, picture.width, CV_8UC4,
                         const_cast<uint8_t*>(picture.bytes.data()));
      cv::Mat gray;
      cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
      cv::equalizeHist(gray, gray);
      std::vector<cv::Rect> found;
      cascade_.detectMultiScale(gray, found, 1.1, 5, 0, cv::Size(kMinFacePixels, kMinFacePixels));
      for (const cv::Rect& r : found)
        faces.push_back({static_cast<double>(r.width) / picture.width,
                         static_cast<double>(r.height) / picture.height});
    } catch (const cv::Exception&) {
      faces.clear();
    }
    return faces;
  }

 private:
  cv::CascadeClassifier cascade_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<FaceDetector> make_packaged_face_detector() {
  return std::make_unique<HaarFaceDetector>();
}

}  // namespace sorvane::engine
