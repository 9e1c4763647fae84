// Makes the face model the page's detector is given: the published BlazeFace
// short-range network with the model metadata the detector reads its input
// normalisation from (the network ships without it, and the detector
// refuses a float input without it).
//
//   node make_face_model.mjs <output.tflite>
//
// The metadata is compiled by flatc from model_metadata.json and stored as a
// new buffer named "TFLITE_METADATA". The network's own bytes are not
// rewritten: a new root table is put in front of them that refers to the old
// tables, so only the root gains the metadata. Both the network and the
// result are checked against their known checksums.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const NETWORK = path.join(here, "node_modules/@mediapipe/face_detection/face_detection_short_range.tflite");
const NETWORK_SHA256 = "3bc182eb9f33925d9e58b5c8d59308a760f4adea8f282370e428c51212c26633";
const MODEL_SHA256 = "19cdaaedba524a81ea587f93b8cddf94f67a018ae58b41fb56fc85b95e701229";

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function fail(message) {
  console.error(`make_face_model: ${message}`);
  process.exit(1);
}

function compileMetadata() {
  const dir = mkdtempSync(path.join(tmpdir(), "sorvane-face-model-"));
  try {
    execFileSync("flatc", ["-b", "-o", dir, path.join(here, "model_metadata.fbs"), path.join(here, "model_metadata.json")], {
      stdio: ["ignore", "inherit", "inherit"],
    });
    return readFileSync(path.join(dir, "model_metadata.bin"));
  } catch (error) {
    fail(`compiling the model metadata with flatc failed (install flatbuffers-compiler): ${error.message}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Fields of the model's root table, by position.
const MODEL_FIELDS = 8;
const VERSION = 0, BUFFERS = 4, METADATA = 6;

function readRoot(model) {
  const root = model.readUInt32LE(0);
  const vtable = root - model.readInt32LE(root);
  const count = (model.readUInt16LE(vtable) - 4) / 2;
  const fields = [];
  for (let i = 0; i < MODEL_FIELDS; i++) {
    const at = i < count ? model.readUInt16LE(vtable + 4 + 2 * i) : 0;
    fields.push(at ? root + at : 0);
  }
  return fields;
}

// Absolute positions of the elements a vector of tables points at.
function tableVector(model, field) {
  if (!field) return [];
  const vector = field + model.readUInt32LE(field);
  const entries = [];
  for (let k = 0; k < model.readUInt32LE(vector); k++) {
    const slot = vector + 4 + 4 * k;
    entries.push(slot + model.readUInt32LE(slot));
  }
  return entries;
}

// A little forward-only writer: every reference points at something written
// later, as the format's unsigned offsets require.
class Front {
  constructor() {
    this.bytes = [];
    this.fixups = [];
  }
  get size() {
    return this.bytes.length;
  }
  align(n) {
    while (this.bytes.length % n) this.bytes.push(0);
  }
  u16(v) {
    this.bytes.push(v & 0xff, (v >> 8) & 0xff);
  }
  u32(v) {
    const b = Buffer.alloc(4);
    b.writeUInt32LE(v >>> 0);
    this.bytes.push(...b);
  }
  i32(v) {
    const b = Buffer.alloc(4);
    b.writeInt32LE(v);
    this.bytes.push(...b);
  }
  /** A reference slot whose target is resolved by `finish`. */
  ref(target) {
    this.fixups.push({ at: this.size, target });
    this.u32(0);
  }
  /** A table of 4-byte fields: `fields[i]` is {scalar} or {ref} or null. */
  table(fields) {
    this.align(4);
    const vtableAt = this.size;
    this.u16(4 + 2 * fields.length);
    this.u16(4 + 4 * fields.filter(Boolean).length);
    let offset = 4;
    for (const f of fields) {
      this.u16(f ? offset : 0);
      if (f) offset += 4;
    }
    this.align(4);
    const tableAt = this.size;
    this.i32(tableAt - vtableAt);
    for (const f of fields) {
      if (!f) continue;
      if ("scalar" in f) this.u32(f.scalar);
      else this.ref(f.ref);
    }
    return tableAt;
  }
  finish(resolve, tail) {
    const out = Buffer.concat([Buffer.from(this.bytes), tail]);
    for (const { at, target } of this.fixups) {
      const to = resolve(target);
      if (!(to > at)) throw new Error("a reference does not point forward");
      out.writeUInt32LE(to - at, at);
    }
    return out;
  }
}

function withMetadata(model, metadata) {
  if (model.toString("latin1", 4, 8) !== "TFL3") fail("the network is not a TensorFlow Lite model");
  const fields = readRoot(model);
  if (tableVector(model, fields[METADATA]).length) fail("the network already carries metadata");
  const oldBuffers = tableVector(model, fields[BUFFERS]);

  const front = new Front();
  const local = new Map();
  const mark = (name) => local.set(name, front.size);
  let tailAt = 0;
  // Targets: {old: position in the network} or {local: name}.
  const resolve = (t) => ("old" in t ? tailAt + t.old : local.get(t.local));

  front.ref({ local: "root" });
  front.bytes.push(...Buffer.from("TFL3"));
  front.align(4);
  const rootFields = fields.map((at, i) => {
    if (i === VERSION) return at ? { scalar: model.readUInt32LE(at) } : null;
    if (i === BUFFERS) return { ref: { local: "buffers" } };
    if (i === METADATA) return { ref: { local: "metadata" } };
    return at ? { ref: { old: at + model.readUInt32LE(at) } } : null;
  });
  local.set("root", front.table(rootFields));

  mark("buffers");
  front.u32(oldBuffers.length + 1);
  for (const at of oldBuffers) front.ref({ old: at });
  front.ref({ local: "metadataBuffer" });

  mark("metadata");
  front.u32(1);
  front.ref({ local: "metadataEntry" });

  local.set("metadataBuffer", front.table([{ ref: { local: "metadataBytes" } }]));
  local.set("metadataEntry", front.table([{ ref: { local: "metadataName" } }, { scalar: oldBuffers.length }]));
  mark("metadataName");
  const name = Buffer.from("TFLITE_METADATA");
  front.u32(name.length);
  front.bytes.push(...name, 0);
  // Buffer contents are 16-byte aligned so they can be used in place.
  while ((front.size + 4) % 16) front.bytes.push(0);
  mark("metadataBytes");
  front.u32(metadata.length);
  front.bytes.push(...metadata);
  front.align(16);
  tailAt = front.size;
  return front.finish(resolve, model);
}

const output = process.argv[2];
if (!output) fail("usage: node make_face_model.mjs <output.tflite>");
let network;
try {
  network = readFileSync(NETWORK);
} catch (error) {
  fail(`the published network is missing (run npm ci in ${here}): ${error.message}`);
}
if (sha256(network) !== NETWORK_SHA256) fail(`${NETWORK} is not the expected network (checksum differs)`);
const model = withMetadata(network, compileMetadata());
if (MODEL_SHA256 && sha256(model) !== MODEL_SHA256) {
  fail(`the made model's checksum ${sha256(model)} differs from ${MODEL_SHA256} (a different flatc?)`);
}
writeFileSync(output, model);
console.log(`face model: ${output} (${sha256(model)})`);
