// libFuzzer entry for the MP4/MOV box reader and telemetry extraction.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  sorvane::fuzz::fuzz_box_reader(data, size);
  return 0;
}
