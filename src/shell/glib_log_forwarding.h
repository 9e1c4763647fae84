#pragma once
// GLib's log messages (GTK, WebKitGTK, GIO, ...) go into Sorvane's log: the
// same writers, format and filter, under the message's log domain.
namespace sorvane::shell {

// Installs the forwarding writer. GLib allows this once per process; later
// calls do nothing.
void forward_glib_log();

}  // namespace sorvane::shell
