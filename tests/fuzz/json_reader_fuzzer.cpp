// libFuzzer entry for the strict JSON reader.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  sorvane::fuzz::fuzz_json_reader(data, size);
  return 0;
}
