#pragma once
// One owned reference to a GObject, released with g_object_unref.
#include <glib-object.h>

#include <memory>

namespace sorvane::host {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

template <typename T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a reference the caller already holds (a *_new result).
template <typename T>
GObjectRef<T> adopt(T* object) {
  return GObjectRef<T>(object);
}

}  // namespace sorvane::host
