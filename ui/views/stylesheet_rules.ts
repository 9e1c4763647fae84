// What the interface's stylesheets define, read from their text, so a class
// two views both define (and so restyle each other with) is found before it
// reaches the screen. A sheet defines a class where one of its selectors
// starts with that class alone (`.chip`, `.chip:hover`, `.chip[aria-pressed]`);
// `.panel .chip` or `.panel.chip` only style it inside that sheet's own `.panel`.

const DEFINING_SELECTOR = /^\.(-?[A-Za-z_][\w-]*)(?=$|[\s>+~:[])/;

/** The classes the selectors of `css` define (declarations, comments and at-rule preludes left out). */
export function selectorClasses(css: string): Set<string> {
  const classes = new Set<string>();
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  let depth = 0;
  let prelude = "";
  // Declarations sit inside the innermost braces; selectors come just before an opening brace.
  for (const character of text) {
    if (character === "{") {
      const selector = prelude.trim();
      if (!selector.startsWith("@")) {
        for (const part of selector.split(",")) {
          const defined = DEFINING_SELECTOR.exec(part.trim());
          if (defined) classes.add(defined[1]);
        }
      }
      depth += 1;
      prelude = "";
    } else if (character === "}") {
      depth = Math.max(0, depth - 1);
      prelude = "";
    } else if (character === ";") {
      prelude = "";
    } else {
      prelude += character;
    }
  }
  return classes;
}

/** Each class defined by more than one of `sheets` (name → text), with the sheets that define it. */
export function sharedGlobalClasses(sheets: ReadonlyMap<string, string>): Map<string, string[]> {
  const owners = new Map<string, string[]>();
  for (const [name, text] of sheets) {
    for (const found of selectorClasses(text)) owners.set(found, [...(owners.get(found) ?? []), name]);
  }
  return new Map([...owners].filter(([, names]) => names.length > 1));
}
