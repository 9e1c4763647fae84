// libFuzzer entry for the update-signature reader.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  sorvane::fuzz::fuzz_update_signature(data, size);
  return 0;
}
