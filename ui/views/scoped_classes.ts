// A view's stylesheet module maps each class it defines to a name no other
// view can use. Views write their class lists as before and pass them
// through the mapper: a name the module does not define (a shared class of
// the theme, such as `btn-gradient` or `spin`) stays as written.

export type ClassList = string | false | null | undefined;

/** The mapper of one stylesheet module: space-separated local names to the built names. */
export function scopedClasses(stylesheet: Readonly<Record<string, string>>): (names: ClassList) => string | undefined {
  return (names) => {
    if (!names) return undefined;
    return names.split(/\s+/).filter(Boolean).map((name) => stylesheet[name] ?? name).join(" ");
  };
}
