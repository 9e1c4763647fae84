// libFuzzer entry for the image signature checks.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  sorvane::fuzz::fuzz_image_signature(data, size);
  return 0;
}
