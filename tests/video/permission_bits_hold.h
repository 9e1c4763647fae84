#pragma once
// Holds the calling thread to the files' permission bits, even when the tests
// run as root (as CI does), where a folder of mode 0300 would still be read:
// while the hold lives, CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH are out of
// this thread's effective capabilities (capabilities are a thread's own, and
// threads it starts meanwhile inherit the lack). Without root nothing changes.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace sorvane::video::testing {

class PermissionBitsHold {
 public:
  PermissionBitsHold() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
      ADD_FAILURE() << "capget failed";
      return;
    }
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {saved_[0], saved_[1]};
    held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    EXPECT_EQ(::syscall(SYS_capset, &header_, held), 0) << "capset failed";
  }
  ~PermissionBitsHold() { ::syscall(SYS_capset, &header_, saved_); }
  PermissionBitsHold(const PermissionBitsHold&) = delete;
  PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
};

}  // namespace sorvane::video::testing
