#include "video/media_kind.h"

#include <gtest/gtest.h>

namespace sorvane::video {
namespace {

TEST(MediaFileKind, ClassifiesByNameAlone) {
  struct Case {
    const char* path;
    std::optional<MediaKind> kind;
  };
  const Case cases[] = {
      {"/c/DCIM/100GOPRO/GX010001.MP4", MediaKind::Video},
      {"IMG_0001.HEIC", MediaKind::Photo},
      {"a.JPEG", MediaKind::Photo},
      {".hidden.mov", MediaKind::Video},
      {"clip.m4v", MediaKind::Video},
      {"clip.MkV", MediaKind::Video},
      {"x.avi", MediaKind::Video},
      {"x.png", MediaKind::Photo},
      {"x.heif", MediaKind::Photo},
      {"a..mp4", MediaKind::Video},
      {"/c/DCIM/GX010001.MP4/", MediaKind::Video},  // a trailing slash names the same piece
      {"._GX010001.MP4", std::nullopt},
      {"GX010001.LRV", std::nullopt},
      {"GX010001.THM", std::nullopt},
      {"day_final.mp4", std::nullopt},
      {"Day_Preview.MP4", std::nullopt},
      {"_final.mp4", std::nullopt},
      {"day_final.mov", MediaKind::Video},  // only our own mp4 renders are excluded
      {".mov", std::nullopt},
      {"mp4", std::nullopt},
      {"clip.", std::nullopt},
      {"clip.txt", std::nullopt},
      {"/c/DCIM/..", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"bad\xff.mp4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(media_file_kind(c.path), c.kind);
  }
}

TEST(CameraFolderName, ThreeDigitsAndAMakersWord) {
  for (const char* name : {"100GOPRO", "101media", "999NIKON", "102MSDCF", "103Canon", "/c/DCIM/100GOPRO"}) {
    EXPECT_TRUE(is_camera_folder_name(name)) << name;
  }
  for (const char* name : {"100GOPRO1", "10GOPRO", "ABCGOPRO", "1O0GOPRO", "100SONYX", "DCIM", "",
                           "10\xff" "GOPRO"}) {
    EXPECT_FALSE(is_camera_folder_name(name)) << name;
  }
}

}  // namespace
}  // namespace sorvane::video
