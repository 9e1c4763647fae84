// The file commands as the command table runs them, inside a sandbox.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "command_sandbox.h"
#include "video/base64.h"
#include "video/file_commands.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
const std::string kJpeg = "\xFF\xD8\xFF\xE0jfif";

std::string base64_of(const std::string& bytes) {
  return base64_encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

class FileCommands : public testing::CommandSandbox {
 protected:
  FileCommands() { fs::create_directories(at("home/posters")); }
};

TEST_F(FileCommands, ExistenceIsToldOnlyInsideTheRootsAndWhatWasPicked) {
  write("home/clip.mp4", "12345");
  write("outside/clip.mp4", "12345");
  fs::create_directories(at("outside/picked"));
  write("outside/picked/chosen.mp4", "123");
  fs::create_symlink(at("home/gone.mp4"), at("home/dangling"));
  fs::create_symlink(at("outside/clip.mp4"), at("home/link-out.mp4"));
  app.pick(at("outside/picked"));
  const std::string outside = "Path is outside allowed directories: ";
  struct Case {
    std::string path;
    std::string answer;  // the JSON answer, or the refusal text (the outside one with the path added)
  };
  const Case cases[] = {
      {at("home/clip.mp4"), "[true,5]"},
      {at("home/missing.mp4"), "[false,0]"},
      {at("home/no-folder/missing.mp4"), "[false,0]"},
      {at("home/dangling"), "[false,0]"},
      {at("outside/picked/chosen.mp4"), "[true,3]"},
      {at("outside/picked/missing.mp4"), "[false,0]"},
      // Outside, whether something is there or not, the answer is the same.
      {at("outside/clip.mp4"), outside},
      {at("outside/missing.mp4"), outside},
      {at("outside/no-folder/missing.mp4"), outside},
      {at("home/link-out.mp4"), outside},
      {"/etc/shadow", outside},
      {"", outside},
      {std::string("/etc/shadow\0", 12) + at("home/clip.mp4"), "Invalid path: path contains a NUL byte"},
  };
  for (const Case& c : cases) {
    const shell::Answer answer = run("check_file_exists", {{"filePath", c.path}});
    if (c.answer.starts_with("[")) {
      ASSERT_TRUE(answer.resolved) << c.path << ": " << answer.value;
      EXPECT_EQ(answer.value.dump(), c.answer) << c.path;
    } else {
      EXPECT_FALSE(answer.resolved) << c.path;
      EXPECT_EQ(answer.value, c.answer == outside ? outside + c.path : c.answer) << c.path;
    }
  }
  EXPECT_EQ(run("check_file_exists", {{"filePath", at("home")}}).value[0], true);
}

TEST_F(FileCommands, DeleteRemovesOnlyInsideTheRoots) {
  write("home/temp.jpg", kJpeg);
  write("outside/keep.jpg", kJpeg);

  EXPECT_EQ(run("delete_file", {{"path", at("home/temp.jpg")}}).value, nullptr);
  EXPECT_FALSE(fs::exists(at("home/temp.jpg")));
  const shell::Answer missing = run("delete_file", {{"path", at("home/temp.jpg")}});
  EXPECT_TRUE(missing.resolved);
  EXPECT_EQ(missing.value, nullptr);

  const shell::Answer outside = run("delete_file", {{"path", at("outside/keep.jpg")}});
  EXPECT_FALSE(outside.resolved);
  EXPECT_EQ(outside.value, "Path is outside allowed directories");
  EXPECT_TRUE(fs::exists(at("outside/keep.jpg")));

  const shell::Answer folder_answer = run("delete_file", {{"path", at("home/posters")}});
  EXPECT_FALSE(folder_answer.resolved);
  EXPECT_TRUE(folder_answer.value.get<std::string>().starts_with("Failed to delete file: "))
      << folder_answer.value;
  EXPECT_TRUE(fs::is_directory(at("home/posters")));
}

TEST_F(FileCommands, ReadAnswersBase64OfImagesOnly) {
  write("home/frame.png", kPng);
  write("home/tiny.jpg", "\xFF\xD8\xFF");
  write("home/notes.txt", "secret");
  write("outside/frame.png", kPng);
  // A pipe would hold the command for ever at its first read.
  ASSERT_EQ(::mkfifo(at("home/pipe.png").c_str(), 0600), 0);

  EXPECT_EQ(run("read_image_base64", {{"path", at("home/frame.png")}}).value, base64_of(kPng));
  EXPECT_EQ(run("read_image_base64", {{"path", at("home/tiny.jpg")}}).value, "/9j/");
  const std::pair<std::string, std::string> refusals[] = {
      {at("home/notes.txt"), "Failed to read image: not a JPEG or PNG image"},
      {at("outside/frame.png"), "Path is outside allowed directories: " + at("outside/frame.png")},
      {at("home/absent/frame.png"), "Parent directory does not exist"},
      {at("home/pipe.png"), "Failed to read image: not a regular file"},
      {at("home/posters"), "Failed to read image: not a regular file"},
  };
  for (const auto& [path, text] : refusals) {
    const shell::Answer answer = run("read_image_base64", {{"path", path}});
    EXPECT_FALSE(answer.resolved) << path;
    EXPECT_EQ(answer.value, text) << path;
  }
  EXPECT_TRUE(run("read_image_base64", {{"path", at("home/missing.png")}})
                  .value.get<std::string>()
                  .starts_with("Failed to read image: "));
}

TEST_F(FileCommands, ReadRefusesAFileLargerThanAnyImageBeforeReadingIt) {
  // Sparse: no disk is used, and a read of it all would take a while.
  for (const auto& [name, head] : {std::pair<std::string, std::string>{"home/huge.jpg", kJpeg},
                                   {"home/huge.txt", "text"}}) {
    std::ofstream(at(name), std::ios::binary) << head;
    fs::resize_file(at(name), kMaxImageBytes + 1);
    const shell::Answer answer = run("read_image_base64", {{"path", at(name)}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, "Failed to read image: the file is larger than 134217728 bytes, the most an image may have");
  }
  // A camera photo well above what one event may carry is read whole.
  std::string photo = kJpeg + std::string(9u << 20, '\x5A');
  write("home/camera.jpg", photo);
  const shell::Answer answer = run("read_image_base64", {{"path", at("home/camera.jpg")}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value, base64_of(photo));
}

TEST_F(FileCommands, SaveWritesImagesThroughAReplacedFile) {
  const shell::Answer first = run("save_base64_image", {{"path", at("home/posters/../posters/p.png")},
                                                       {"data", base64_of(kPng)}});
  ASSERT_TRUE(first.resolved) << first.value;
  EXPECT_EQ(first.value, fs::canonical(at("home/posters")).string() + "/p.png");
  EXPECT_EQ(read("home/posters/p.png"), kPng);

  ASSERT_TRUE(run("save_base64_image", {{"path", at("home/posters/p.png")}, {"data", base64_of(kJpeg)}}).resolved);
  EXPECT_EQ(read("home/posters/p.png"), kJpeg);

  const std::pair<std::string, std::string> refusals[] = {
      {"", "Refusing to write empty image"},
      {base64_of(kJpeg).substr(0, 10), "Invalid base64 image data: Invalid padding"},
      {"data:image/png;base64," + base64_of(kPng), "Invalid base64 image data: Invalid symbol 58, offset 4."},
      {base64_of("#!/bin/sh\n"), "Refusing to write data that is not a JPEG or PNG image"},
  };
  for (const auto& [data, text] : refusals) {
    const shell::Answer answer = run("save_base64_image", {{"path", at("home/posters/p.png")}, {"data", data}});
    EXPECT_FALSE(answer.resolved) << data;
    EXPECT_EQ(answer.value, text) << data;
  }
  // Refused saves left the previous picture whole and no temporary file.
  EXPECT_EQ(read("home/posters/p.png"), kJpeg);
  EXPECT_EQ(std::distance(fs::directory_iterator(at("home/posters")), fs::directory_iterator()), 1);

  const shell::Answer outside = run("save_base64_image", {{"path", at("outside/p.png")}, {"data", base64_of(kPng)}});
  EXPECT_EQ(outside.value, "Path is outside allowed directories");
  EXPECT_FALSE(fs::exists(at("outside/p.png")));
}

TEST_F(FileCommands, FailedWriteKeepsThePreviousFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  write("home/posters/p.png", kPng);
  fs::permissions(at("home/posters"), fs::perms::owner_read | fs::perms::owner_exec);
  const shell::Answer answer =
      run("save_base64_image", {{"path", at("home/posters/p.png")}, {"data", base64_of(kJpeg)}});
  fs::permissions(at("home/posters"), fs::perms::owner_all);
  EXPECT_FALSE(answer.resolved);
  EXPECT_TRUE(answer.value.get<std::string>().starts_with("Failed to write image: ")) << answer.value;
  EXPECT_EQ(read("home/posters/p.png"), kPng);
}

}  // namespace
}  // namespace sorvane::video
