#pragma once
// Owned references to GLib objects: each released once, by its own free.
#include <gio/gio.h>

#include <memory>

namespace sorvane::platform {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
  void operator()(GVariant* value) const {
    if (value) g_variant_unref(value);
  }
};
using GVariantRef = std::unique_ptr<GVariant, GVariantUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorRef = std::unique_ptr<GError, GErrorFree>;

}  // namespace sorvane::platform
