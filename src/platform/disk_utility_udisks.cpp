/*
 * Answers volume questions and carries out unmounts and erasures through UDisks2 on the system
 * bus. A request works from one fresh snapshot of the managed objects: functions that make no
 * calls of their own find the block device and its drive in it, and the D-Bus methods that change
 * something run after that. The device number ties a path to a block, since stat reports it for
 * the path and UDisks2 publishes it as DeviceNumber. Properties that are absent read as false,
 * empty or 0 rather than as errors.
 */
#include "platform/disk_utility_udisks.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <system_error>

#include "common/log.h"
#include "platform/glib_ref.h"

namespace sorvane::platform {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kRootObject = "/org/freedesktop/UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";
constexpr const char* kLoop = "org.freedesktop.UDisks2.Loop";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
// A disk service that does not answer within this must not hold a drive poll.
constexpr int kCallTimeoutMs = 5000;
// Unmounting waits for the card's dirty pages to be written out.
constexpr int kUnmountTimeoutMs = 120000;
// Writing a new file system (and wiping the old signatures) of a large card.
constexpr int kFormatTimeoutMs = 600000;

DiskUtilityError unreachable(std::string message) {
  return {DiskUtilityError::Kind::kUnreachable, std::move(message)};
}
DiskUtilityError not_inspected(std::string message) {
  return {DiskUtilityError::Kind::kNotInspected, std::move(message)};
}
DiskUtilityError failed(std::string message) {
  return {DiskUtilityError::Kind::kFailed, std::move(message)};
}

// The property dictionary of `interface` on one object; null when absent.
GVariantRef interface_properties(GVariant* interfaces, const char* interface) {
  return GVariantRef(g_variant_lookup_value(interfaces, interface, G_VARIANT_TYPE_VARDICT));
}

// A null dictionary, an absent property and one that is not a boolean all give false, so callers
// may pass the properties of a drive that was not found.
bool flag(GVariant* properties, const char* name) {
  gboolean value = FALSE;
  return properties && g_variant_lookup(properties, name, "b", &value) && value;
}

// The "&s" format borrows the characters from the variant; returning a std::string copies them, so
// the result may outlive `properties`.
std::string text(GVariant* properties, const char* name) {
  const char* value = nullptr;
  if (!properties || !g_variant_lookup(properties, name, "&s", &value)) return {};
  return value;
}

// UDisks2 sends device paths as byte arrays ending in a zero byte, not as D-Bus strings, because
// paths need not be UTF-8. The "s" lookup in text() would not match them.
std::string bytestring(GVariant* properties, const char* name) {
  GVariantRef value(properties ? g_variant_lookup_value(properties, name, G_VARIANT_TYPE_BYTESTRING)
                               : nullptr);
  return value ? std::string(g_variant_get_bytestring(value.get())) : std::string();
}

using ObjectVisitor = std::function<void(std::string_view path, GVariant* interfaces)>;

// Visits every object, with no way to stop early. The path is borrowed and the interfaces are
// released after each visit, so a visitor that keeps them must copy the one and take a reference
// to the other.
void for_each_object(GVariant* managed_objects, const ObjectVisitor& visit) {
  GVariantIter iter;
  g_variant_iter_init(&iter, managed_objects);
  const char* path = nullptr;
  GVariant* interfaces = nullptr;
  while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    // The "@" format hands over a new reference at each step; without this owner every object
    // visited would leak one.
    GVariantRef owned(interfaces);
    visit(path, owned.get());
  }
}

struct FoundObject {
  std::string path;
  GVariantRef interfaces;  // null when nothing was found
};

// The first managed object that `wanted` (given its path and interfaces)
// picks.
FoundObject find_object(GVariant* managed_objects,
                        const std::function<bool(std::string_view, GVariant*)>& wanted) {
  FoundObject found;
  for_each_object(managed_objects, [&](std::string_view path, GVariant* interfaces) {
    // The walk goes on after a match, so this test keeps the first one and spares further calls of
    // `wanted`.
    if (!found.interfaces && wanted(path, interfaces)) {
      // The extra reference keeps the interfaces alive once for_each_object drops its own.
      found = {std::string(path), GVariantRef(g_variant_ref(interfaces))};
    }
  });
  return found;
}

// Gives 0 when there is no Block interface or no DeviceNumber. On Linux /dev/sdb1 is usually major
// 8, minor 17, which makes 8 x 256 + 17 = 2065, the same value stat reports as st_dev for files on
// it.
guint64 device_number(GVariant* interfaces) {
  GVariantRef block = interface_properties(interfaces, kBlock);
  guint64 number = 0;
  if (block) g_variant_lookup(block.get(), "DeviceNumber", "t", &number);
  return number;
}

// `drive` may be null, for a block without a drive; the facts taken from it are then false, and
// secure_digital rests on the device name alone.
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
  // The bus is checked as well because a drive can be attached over one of these buses without
  // being flagged Removable.
  facts.external = flag(drive, "Removable") || bus == "usb" || bus == "sdio" || bus == "ieee1394";
  const std::string media = text(drive, "Media");
  // A card in a USB reader has bus "usb", so its medium decides: "flash_sdxc" and "flash_sdhc"
  // both start with "flash_sd". The name test covers a slot that shows the card as /dev/mmcblk0p1.
  facts.secure_digital = bus == "sdio" || std::string_view(media).starts_with("flash_sd") ||
                         std::string_view(media).starts_with("flash_mmc") ||
                         std::string_view(facts.device).starts_with("/dev/mmcblk");
  return facts;
}

// UDisks2 writes "/" for a block that belongs to no drive. That and a missing property both become
// "", the one value callers test for.
std::string drive_of(GVariant* block) {
  const char* drive_path = nullptr;
  if (!g_variant_lookup(block, "Drive", "&o", &drive_path) || std::string_view(drive_path) == "/") {
    return {};
  }
  return drive_path;
}

// A block without the Filesystem interface, such as a disk that holds just a partition table,
// counts as not mounted. With the interface, an empty MountPoints array means the same.
bool has_mount_points(GVariant* interfaces) {
  GVariantRef filesystem = interface_properties(interfaces, kFilesystem);
  if (!filesystem) return false;
  GVariantRef mounts(g_variant_lookup_value(filesystem.get(), "MountPoints", G_VARIANT_TYPE("aay")));
  return mounts && g_variant_n_children(mounts.get()) > 0;
}

FoundObject block_numbered(GVariant* managed_objects, dev_t device) {
  return find_object(managed_objects, [&](std::string_view, GVariant* candidate) {
    // The Block test is needed because device_number gives 0 for other objects too, so a search
    // for 0 could otherwise pick a drive.
    return interface_properties(candidate, kBlock) != nullptr && device_number(candidate) == device;
  });
}

// Compares with the Device property exactly, so a symbolic link to the same device is not found.
FoundObject block_named(GVariant* managed_objects, const std::string& device) {
  return find_object(managed_objects, [&](std::string_view, GVariant* candidate) {
    GVariantRef block = interface_properties(candidate, kBlock);
    return block && bytestring(block.get(), "Device") == device;
  });
}

GObjectRef<GDBusConnection> system_bus(GErrorRef& error) {
  GError* raw_error = nullptr;
  GObjectRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw_error));
  error.reset(raw_error);
  return bus;
}

// A missing bus and a failed or late call both end as kUnreachable. GLib checks the reply against
// the given type, so the lookups that follow can rely on its shape.
DiskResult<GVariantRef> managed_objects() {
  GErrorRef error;
  GObjectRef<GDBusConnection> bus = system_bus(error);
  if (!bus) return common::unexpected(unreachable(error ? error->message : "no system bus"));
  GError* raw_error = nullptr;
  GVariantRef reply(g_dbus_connection_call_sync(
      bus.get(), kService, kRootObject, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
      nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      &raw_error));
  error.reset(raw_error);
  if (!reply) return common::unexpected(unreachable(error ? error->message : "no answer"));
  // The reply is a tuple of one; its child carries its own reference and stays valid after `reply`
  // is released.
  return GVariantRef(g_variant_get_child_value(reply.get(), 0));
}

// One UDisks2 method call; `parameters` is a floating tuple that the call
// consumes. kUnreachable without a bus, kFailed when the method fails.
DiskDone call_method(const std::string& object, const char* interface, const char* method,
                     GVariant* parameters, int timeout_ms) {
  GErrorRef error;
  GObjectRef<GDBusConnection> bus = system_bus(error);
  if (!bus) {
    // Without a call nothing consumes the floating tuple, so it is sunk and released here to avoid
    // a leak.
    GVariantRef sunk(g_variant_ref_sink(parameters));
    return common::unexpected(unreachable(error ? error->message : "no system bus"));
  }
  GError* raw_error = nullptr;
  GVariantRef reply(g_dbus_connection_call_sync(bus.get(), kService, object.c_str(), interface,
                                                method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                timeout_ms, nullptr, &raw_error));
  error.reset(raw_error);
  if (!reply) return common::unexpected(failed(error ? error->message : "no answer"));
  return std::monostate{};
}

// A null builder stands for an empty dictionary. The result is floating and consumed by the call
// it is passed to, so each call needs a new one.
GVariant* no_options() { return g_variant_new("(a{sv})", nullptr); }

}  // namespace

DiskResult<VolumeFacts> volume_facts_from_objects(GVariant* managed_objects, dev_t device) {
  const FoundObject found = block_numbered(managed_objects, device);
  if (!found.interfaces) return common::unexpected(not_inspected("no block device holds this volume"));
  GVariantRef block = interface_properties(found.interfaces.get(), kBlock);
  const std::string drive_object = drive_of(block.get());
  // Stays null when the block names no drive or the drive is not in the snapshot; facts_of accepts
  // that.
  GVariantRef drive;
  if (!drive_object.empty()) {
    const FoundObject drive_found = find_object(
        managed_objects, [&](std::string_view path, GVariant*) { return path == drive_object; });
    if (drive_found.interfaces) drive = interface_properties(drive_found.interfaces.get(), kDrive);
  }
  return facts_of(found.interfaces.get(), block.get(), drive.get());
}

// Asked about /dev/sdb1 on a card that also has /dev/sdb2 mounted, the plan lists both, since the
// drive cannot be let go while either is in use.
DiskResult<UnmountPlan> unmount_plan_from_objects(GVariant* managed_objects, dev_t device,
                                                  const std::string& what) {
  const FoundObject found = block_numbered(managed_objects, device);
  if (!found.interfaces) return common::unexpected(failed("Could not find disk " + what));
  const std::string drive_object = drive_of(interface_properties(found.interfaces.get(), kBlock).get());
  UnmountPlan plan;
  if (drive_object.empty()) {
    if (has_mount_points(found.interfaces.get())) plan.mounted_filesystems.push_back(found.path);
    return plan;
  }
  for_each_object(managed_objects, [&](std::string_view path, GVariant* interfaces) {
    GVariantRef block = interface_properties(interfaces, kBlock);
    if (block && drive_of(block.get()) == drive_object && has_mount_points(interfaces)) {
      plan.mounted_filesystems.emplace_back(path);
    }
    // Blocks and their drive arrive in no set order, so one walk collects the mounted blocks and
    // also picks up the drive when it comes by.
    if (path != drive_object) return;
    GVariantRef drive = interface_properties(interfaces, kDrive);
    // Powering off is preferred and ejecting is the fallback, so at most one of the two names is
    // filled; a drive that can do neither leaves both empty.
    if (flag(drive.get(), "CanPowerOff")) plan.power_off_drive = drive_object;
    else if (flag(drive.get(), "Ejectable")) plan.eject_drive = drive_object;
  });
  return plan;
}

// Turns a device path into the number that unmount_plan_from_objects takes, so both kinds of
// target share one plan.
DiskResult<dev_t> device_number_of(GVariant* managed_objects, const std::string& device) {
  const FoundObject found = block_named(managed_objects, device);
  if (!found.interfaces) return common::unexpected(failed("Could not find disk " + device));
  return static_cast<dev_t>(device_number(found.interfaces.get()));
}

DiskResult<EraseTarget> erase_target_from_objects(GVariant* managed_objects, const std::string& device,
                                                  dev_t mounted_device) {
  const FoundObject found = block_named(managed_objects, device);
  if (!found.interfaces) return common::unexpected(failed("Could not find disk " + device));
  // If `device` is /dev/sdb1 (2065) but the mount point now holds /dev/sdc1 (8 x 256 + 33 = 2081),
  // the numbers differ and the erase is refused. A mount point whose volume was unmounted is
  // refused likewise, as stat then reports the file system beneath it.
  if (device_number(found.interfaces.get()) != mounted_device) {
    return common::unexpected(failed(device + " is no longer the volume that was inspected"));
  }
  return EraseTarget{found.path, has_mount_points(found.interfaces.get())};
}

DiskResult<VolumeFacts> UdisksDiskUtility::info(const std::filesystem::path& path) {
  struct stat facts {};
  // A path that cannot be read is settled here as kNotInspected, before the bus is asked.
  if (::stat(path.c_str(), &facts) != 0) {
    return common::unexpected(not_inspected(std::error_code(errno, std::generic_category()).message()));
  }
  auto objects = managed_objects();
  if (!objects) return common::unexpected(std::move(objects).error());
  return volume_facts_from_objects(objects->get(), facts.st_dev);
}

// A failed lookup and an empty label both become none, so the caller cannot tell them apart.
std::optional<std::string> UdisksDiskUtility::system_volume_name() {
  auto root = info("/");
  if (!root || root->volume_name.empty()) return std::nullopt;
  return root->volume_name;
}

DiskDone UdisksDiskUtility::unmount_disk(const std::filesystem::path& target) {
  auto objects = managed_objects();
  if (!objects) return common::unexpected(std::move(objects).error());
  dev_t device = 0;
  // A device node lives on the file system of /dev, so its st_dev would name that and not the
  // disk; the number comes from UDisks2 instead.
  if (target.native().starts_with("/dev/")) {
    auto numbered = device_number_of(objects->get(), target.native());
    if (!numbered) return common::unexpected(std::move(numbered).error());
    device = *numbered;
  } else {
    struct stat facts {};
    if (::stat(target.c_str(), &facts) != 0) {
      return common::unexpected(failed(target.string() + ": " +
                                       std::error_code(errno, std::generic_category()).message()));
    }
    device = facts.st_dev;
  }
  auto plan = unmount_plan_from_objects(objects->get(), device, target.string());
  if (!plan) return common::unexpected(std::move(plan).error());
  for (const std::string& filesystem : plan->mounted_filesystems) {
    DiskDone unmounted = call_method(filesystem, kFilesystem, "Unmount", no_options(), kUnmountTimeoutMs);
    // The first failure ends the request with the drive still on; file systems unmounted before it
    // stay unmounted.
    if (!unmounted) return unmounted;
  }
  // The card is safe to pull once unmounted; a reader that cannot be powered
  // off or ejected is no reason to report a failure.
  DiskDone released = std::monostate{};
  if (!plan->power_off_drive.empty()) {
    released = call_method(plan->power_off_drive, kDrive, "PowerOff", no_options(), kUnmountTimeoutMs);
  } else if (!plan->eject_drive.empty()) {
    released = call_method(plan->eject_drive, kDrive, "Eject", no_options(), kUnmountTimeoutMs);
  }
  if (!released) {
    log::logger(log::kVideo)->warn("Unmounted {} but could not power off its drive: {}",
                                   target.string(), released.error().message);
  }
  return std::monostate{};
}

DiskDone UdisksDiskUtility::erase_volume_exfat(const std::string& label, const std::string& device,
                                               const std::filesystem::path& mount_point) {
  // The mount point is looked at again now, so the check compares the device with what is mounted
  // at the time of erasing, not at inspection.
  struct stat mounted {};
  if (::stat(mount_point.c_str(), &mounted) != 0) {
    return common::unexpected(failed(mount_point.string() + ": " +
                                     std::error_code(errno, std::generic_category()).message()));
  }
  auto objects = managed_objects();
  if (!objects) return common::unexpected(std::move(objects).error());
  auto target = erase_target_from_objects(objects->get(), device, mounted.st_dev);
  if (!target) return common::unexpected(std::move(target).error());
  // A mounted file system has to be let go before it can be formatted. If that fails, the method
  // returns with nothing erased.
  if (target->mounted) {
    DiskDone unmounted =
        call_method(target->block_object, kFilesystem, "Unmount", no_options(), kUnmountTimeoutMs);
    if (!unmounted) return unmounted;
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "label", g_variant_new_string(label.c_str()));
  // g_variant_new takes over the builder's contents, so `options` needs no clearing, and
  // call_method consumes the resulting tuple.
  return call_method(target->block_object, kBlock, "Format",
                     g_variant_new("(sa{sv})", "exfat", &options), kFormatTimeoutMs);
}

}  // namespace sorvane::platform
