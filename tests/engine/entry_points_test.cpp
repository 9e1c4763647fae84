// Releasing the texts the engine hands out.
#include <gtest/gtest.h>

#include <cstring>

#include "sorvane_engine.h"

namespace {

TEST(FreeString, ReleasesEngineTextsAndIgnoresNull) {
  native_free_string(nullptr);
  native_free_string(strdup("{}"));
}

}  // namespace
