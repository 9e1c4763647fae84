import { readdirSync, readFileSync } from "node:fs";
import { basename, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { scopedClasses } from "./scoped_classes";
import { selectorClasses, sharedGlobalClasses } from "./stylesheet_rules";

// Vitest runs each file from its own folder, one below the interface root.
const uiRoot = resolve(import.meta.dirname, "..");
const SKIPPED = new Set(["node_modules", "dist", "public"]);

function stylesheets(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    if (entry.isDirectory()) return SKIPPED.has(entry.name) ? [] : stylesheets(join(folder, entry.name));
    return entry.name.endsWith(".css") ? [join(folder, entry.name)] : [];
  });
}

describe("selector classes", () => {
  it("reads the classes selectors start with, inside media queries too", () => {
    const css = `/* .commented { } */
      .a, .b > .c:hover { width: 0.5rem; background: url(x.png); }
      .d[aria-checked="true"], .e:hover .inner, .f.modifier, button.g { color: red }
      @media (min-width: 900px) { .h .i { margin: 1.5em; } }
      @keyframes spin { to { transform: rotate(360deg); } }
      kbd { font-size: 0.6rem }`;
    expect([...selectorClasses(css)].sort()).toEqual(["a", "b", "d", "e", "h"]);
  });

  it("names each class two sheets define, with both sheets", () => {
    const sheets = new Map([["one.css", ".chip { } .own { }"], ["two.css", ".chip:hover { } .x .own { }"], ["three.css", ".other { }"]]);
    expect([...sharedGlobalClasses(sheets)]).toEqual([["chip", ["one.css", "two.css"]]]);
  });
});

describe("the interface's stylesheets", () => {
  const files = stylesheets(uiRoot);

  it("define no global class in two sheets", () => {
    const globals = new Map(files.filter((file) => !file.endsWith(".module.css"))
      .map((file) => [relative(uiRoot, file), readFileSync(file, "utf8")]));
    expect(globals.size).toBeGreaterThan(0);
    expect(Object.fromEntries(sharedGlobalClasses(globals))).toEqual({});
  });

  it("give each stylesheet module its own file name, which the built class names carry", () => {
    const names = files.filter((file) => file.endsWith(".module.css")).map((file) => basename(file));
    expect(names.filter((name, index) => names.indexOf(name) !== index)).toEqual([]);
  });
});

describe("scoped classes", () => {
  const css = scopedClasses({ "clip-thumb": "editor_clip-thumb", current: "editor_current" });

  it("maps the module's classes and keeps shared ones as written", () => {
    expect(css("clip-thumb  current spin")).toBe("editor_clip-thumb editor_current spin");
    expect(css(undefined)).toBeUndefined();
    expect(css(false)).toBeUndefined();
  });
});
