// libFuzzer entry for the whole-picture decoding of saved pictures.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  sorvane::fuzz::fuzz_image_decoding(data, size);
  return 0;
}
