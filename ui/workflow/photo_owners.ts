// Which customer an imported photo belongs to. A photo goes only with the
// customer whose card or folder it came from: the customer of the clips that
// lie in the same folder (a card's copy, the card itself while it copies, or
// an imported folder). A folder whose clips name several customers gives its
// photos to nobody, since nothing says whose they are; those customers get
// stills pulled from their own footage instead. Photos in a folder without
// clips (a camera that keeps them apart) go with the import's customer only
// while the import has only ever held that one customer.
import type { ImportedClip } from "./imported_clip";

/** The photo's owner: a customer id, "" for footage without any customer, null when it cannot be told. */
export type PhotoOwner = string | null;

const folderOf = (path: string) => path.slice(0, Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")));

function customersByFolder(clips: readonly ImportedClip[]): Map<string, Set<string>> {
  const folders = new Map<string, Set<string>>();
  for (const clip of clips) {
    for (const path of [clip.path, clip.original_path]) {
      if (!path) continue;
      const folder = folderOf(path);
      const customers = folders.get(folder) ?? new Set<string>();
      if (clip.customer?.id) customers.add(clip.customer.id);
      folders.set(folder, customers);
    }
  }
  return folders;
}

const customerIdsOf = (clips: readonly ImportedClip[]) =>
  new Set(clips.map((clip) => clip.customer?.id).filter((id): id is string => !!id));

/**
 * Each photo's owner, judged by the clips that share its folder;
 * `hadSeveralCustomers` says the import has held more than one customer.
 */
export function photoOwners(
  photos: readonly string[], clips: readonly ImportedClip[], hadSeveralCustomers = false,
): Map<string, PhotoOwner> {
  const folders = customersByFolder(clips);
  const everyone = customerIdsOf(clips);
  const loneOwner: PhotoOwner = everyone.size === 0 ? "" : everyone.size === 1 && !hadSeveralCustomers ? [...everyone][0] : null;
  const owners = new Map<string, PhotoOwner>();
  for (const photo of photos) {
    const customers = folders.get(folderOf(photo));
    if (!customers) owners.set(photo, loneOwner);
    else if (customers.size === 0) owners.set(photo, "");
    else owners.set(photo, customers.size === 1 ? [...customers][0] : null);
  }
  return owners;
}

/**
 * Whose photos an edit takes: the named customer, else the one customer its
 * clips carry, else "" (footage without a customer).
 */
export function photoOwnerOf(clips: readonly ImportedClip[], customerId?: string | null): string {
  if (customerId) return customerId;
  const ids = customerIdsOf(clips);
  return ids.size === 1 ? [...ids][0] : "";
}

/**
 * The photos that go with `customerId` (with none: the photos of footage
 * without any customer), in import order.
 */
export function photosOfCustomer(
  photos: readonly string[], clips: readonly ImportedClip[], customerId: string | null | undefined,
  hadSeveralCustomers = false,
): string[] {
  const owners = photoOwners(photos, clips, hadSeveralCustomers);
  const wanted = customerId || "";
  return photos.filter((photo) => owners.get(photo) === wanted);
}

/**
 * The whole selection after the operator chose `chosen` among `shown`: the
 * choice for the shown photos, every other photo's selection as it was.
 */
export function selectionWithChoice(
  all: readonly string[], selection: readonly string[] | null, shown: readonly string[], chosen: readonly string[],
): string[] {
  const before = new Set(selection ?? all);
  const visible = new Set(shown);
  const picked = new Set(chosen);
  return all.filter((photo) => (visible.has(photo) ? picked.has(photo) : before.has(photo)));
}
