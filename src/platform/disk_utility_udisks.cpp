#include "platform/disk_utility_udisks.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <system_error>

#include "platform/glib_ref.h"

namespace sorvane::platform {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kRootObject = "/org/freedesktop/UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";
constexpr const char* kLoop = "org.freedesktop.UDisks2.Loop";
// A disk service that does not answer within this must not hold a drive poll.
constexpr int kCallTimeoutMs = 5000;

DiskUtilityError unreachable(std::string message) {
  return {DiskUtilityError::Kind::kUnreachable, std::move(message)};
}
DiskUtilityError not_inspected(std::string message) {
  return {DiskUtilityError::Kind::kNotInspected, std::move(message)};
}

// The property dictionary of `interface` on one object; null when absent.
GVariantRef interface_properties(GVariant* interfaces, const char* interface) {
  return GVariantRef(g_variant_lookup_value(interfaces, interface, G_VARIANT_TYPE_VARDICT));
}

bool flag(GVariant* properties, const char* name) {
  gboolean value = FALSE;
  return properties && g_variant_lookup(properties, name, "b", &value) && value;
}

std::string text(GVariant* properties, const char* name) {
  const char* value = nullptr;
  if (!properties || !g_variant_lookup(properties, name, "&s", &value)) return {};
  return value;
}

std::string bytestring(GVariant* properties, const char* name) {
  GVariantRef value(properties ? g_variant_lookup_value(properties, name, G_VARIANT_TYPE_BYTESTRING)
                               : nullptr);
  return value ? std::string(g_variant_get_bytestring(value.get())) : std::string();
}

// The interfaces of the first managed object that `wanted` (given its path
// and interfaces) picks; null when none.
GVariantRef find_object(GVariant* managed_objects,
                        const std::function<bool(std::string_view, GVariant*)>& wanted) {
  GVariantIter iter;
  g_variant_iter_init(&iter, managed_objects);
  const char* path = nullptr;
  GVariant* interfaces = nullptr;
  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    GVariantRef owned(interfaces);
    if (wanted(path, owned.get())) return owned;
  }
  return nullptr;
}

guint64 device_number(GVariant* interfaces) {
  GVariantRef block = interface_properties(interfaces, kBlock);
  guint64 number = 0;
  if (block) g_variant_lookup(block.get(), "DeviceNumber", "t", &number);
  return number;
}

VolumeFacts facts_of(GVariant* interfaces, GVariant* block, GVariant* drive) {
  VolumeFacts facts;
  facts.device = bytestring(block, "Device");
  facts.file_system = text(block, "IdType");
  facts.volume_name = text(block, "IdLabel");
  facts.system_device = flag(block, "HintSystem");
  facts.read_only = flag(block, "ReadOnly");
  facts.disk_image = interface_properties(interfaces, kLoop) != nullptr;
  facts.removable_media = flag(drive, "MediaRemovable");
  const std::string bus = text(drive, "ConnectionBus");
  facts.external = flag(drive, "Removable") || bus == "usb" || bus == "sdio" || bus == "ieee1394";
  const std::string media = text(drive, "Media");
  facts.secure_digital = bus == "sdio" || std::string_view(media).starts_with("flash_sd") ||
                         std::string_view(media).starts_with("flash_mmc") ||
                         std::string_view(facts.device).starts_with("/dev/mmcblk");
  return facts;
}

DiskResult<GVariantRef> managed_objects() {
  GError* raw_error = nullptr;
  GObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw_error));
  GErrorRef error(raw_error);
  if (!bus) return common::unexpected(unreachable(error ? error->message : "no system bus"));
  GVariantRef reply(g_dbus_connection_call_sync(
      bus.get(), kService, kRootObject, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
      nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      &raw_error));
  error.reset(raw_error);
  if (!reply) return common::unexpected(unreachable(error ? error->message : "no answer"));
  return GVariantRef(g_variant_get_child_value(reply.get(), 0));
}

}  // namespace

DiskResult<VolumeFacts> volume_facts_from_objects(GVariant* managed_objects, dev_t device) {
  GVariantRef interfaces = find_object(managed_objects, [&](std::string_view, GVariant* candidate) {
    return interface_properties(candidate, kBlock) != nullptr && device_number(candidate) == device;
  });
  if (!interfaces) return common::unexpected(not_inspected("no block device holds this volume"));
  GVariantRef block = interface_properties(interfaces.get(), kBlock);
  const char* drive_path = nullptr;
  std::string drive_object;
  if (g_variant_lookup(block.get(), "Drive", "&o", &drive_path)) drive_object = drive_path;
  GVariantRef drive_interfaces;
  if (drive_object != "/" && !drive_object.empty()) {
    drive_interfaces = find_object(managed_objects, [&](std::string_view path, GVariant*) {
      return path == drive_object;
    });
  }
  GVariantRef drive = drive_interfaces ? interface_properties(drive_interfaces.get(), kDrive) : nullptr;
  return facts_of(interfaces.get(), block.get(), drive.get());
}

DiskResult<VolumeFacts> UdisksDiskUtility::info(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) {
    return common::unexpected(not_inspected(std::error_code(errno, std::generic_category()).message()));
  }
  auto objects = managed_objects();
  if (!objects) return common::unexpected(std::move(objects).error());
  return volume_facts_from_objects(objects->get(), facts.st_dev);
}

std::optional<std::string> UdisksDiskUtility::system_volume_name() {
  auto root = info("/");
  if (!root || root->volume_name.empty()) return std::nullopt;
  return root->volume_name;
}

}  // namespace sorvane::platform
