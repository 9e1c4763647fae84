// libFuzzer entry for the GPMF telemetry parser.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  sorvane::fuzz::fuzz_gpmf_parser(data, size);
  return 0;
}
