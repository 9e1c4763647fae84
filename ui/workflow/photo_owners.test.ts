import { describe, expect, it } from "vitest";
import type { Customer } from "../core/backend_records";
import type { ImportedClip } from "./imported_clip";
import { photoOwners, photosOfCustomer, selectionWithChoice } from "./photo_owners";

const who = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const at = (path: string, customer?: string, more: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path, ...(customer ? { customer: who(customer) } : {}), ...more });

describe("whose photo it is", () => {
  it.each([
    ["a card's copy of one customer", [at("/imports/A/GX01.MP4", "a")], false, "/imports/A/GOPR1.JPG", "a"],
    ["a card still copying, by the clips' card paths",
      [at("/imports/A/GX01.MP4", "a", { original_path: "/Volumes/A/DCIM/100GOPRO/GX01.MP4" })], false,
      "/Volumes/A/DCIM/100GOPRO/GOPR1.JPG", "a"],
    ["a card holding two customers", [at("/imports/D/1.MP4", "a"), at("/imports/D/2.MP4", "b")], false,
      "/imports/D/GOPR1.JPG", null],
    ["footage no customer was found for", [at("/imports/A/1.MP4")], false, "/imports/A/GOPR1.JPG", ""],
    ["unmatched clips beside one customer's", [at("/imports/A/1.MP4"), at("/imports/A/2.MP4", "a")], false,
      "/imports/A/GOPR1.JPG", "a"],
    ["a folder without clips, in a one-customer import", [at("/imports/A/1.MP4", "a")], false, "/elsewhere/p.jpg", "a"],
    ["a folder without clips, once the import held two customers", [at("/imports/A/1.MP4", "a")], true,
      "/elsewhere/p.jpg", null],
    ["a folder without clips beside two customers", [at("/imports/A/1.MP4", "a"), at("/imports/B/1.MP4", "b")], false,
      "/elsewhere/p.jpg", null],
  ])("%s", (_name, clips, hadSeveral, photo, owner) => {
    expect(photoOwners([photo], clips, hadSeveral).get(photo)).toBe(owner);
  });

  it("an item takes only its own customer's photos, in import order", () => {
    const clips = [at("/imports/A/1.MP4", "a"), at("/imports/B/1.MP4", "b")];
    const photos = ["/imports/B/p1.jpg", "/imports/A/p1.jpg", "/imports/A/p2.jpg", "/imports/B/p2.jpg"];
    expect(photosOfCustomer(photos, clips, "a", true)).toEqual(["/imports/A/p1.jpg", "/imports/A/p2.jpg"]);
    expect(photosOfCustomer(photos, clips, "b", true)).toEqual(["/imports/B/p1.jpg", "/imports/B/p2.jpg"]);
    expect(photosOfCustomer(photos, clips, "c", true)).toEqual([]);
  });
});

describe("choosing among one customer's stills", () => {
  const all = ["/a/1.jpg", "/b/1.jpg", "/a/2.jpg"];
  it.each([
    ["nothing chosen before: the other photos stay chosen", null, ["/a/2.jpg"], ["/b/1.jpg", "/a/2.jpg"]],
    ["another customer's earlier choice is kept", ["/a/1.jpg"], ["/a/1.jpg", "/a/2.jpg"], ["/a/1.jpg", "/a/2.jpg"]],
  ])("%s", (_name, selection, chosen, expected) => {
    expect(selectionWithChoice(all, selection, ["/a/1.jpg", "/a/2.jpg"], chosen)).toEqual(expected);
  });
});
