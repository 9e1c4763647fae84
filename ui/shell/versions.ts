// Versions as the updater compares them: numeric dot parts ("1.10.0" is
// after "1.9.0"), a pre-release ("2.0.0-beta") before its release.

interface Version {
  numbers: number[];
  preRelease: string;
}

function parseVersion(text: string): Version | null {
  const match = /^v?(\d+(?:\.\d+)*)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$/.exec(text.trim());
  if (!match) return null;
  return { numbers: match[1].split(".").map(Number), preRelease: match[2] ?? "" };
}

/** -1, 0 or 1 as `a` is older than, the same as or newer than `b`; null when either is no version. */
export function compareVersions(a: string, b: string): -1 | 0 | 1 | null {
  const left = parseVersion(a);
  const right = parseVersion(b);
  if (!left || !right) return null;
  const count = Math.max(left.numbers.length, right.numbers.length);
  for (let i = 0; i < count; i += 1) {
    const x = left.numbers[i] ?? 0;
    const y = right.numbers[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  if (left.preRelease === right.preRelease) return 0;
  if (!left.preRelease) return 1;
  if (!right.preRelease) return -1;
  return left.preRelease < right.preRelease ? -1 : 1;
}

/** Only a strictly newer version is ever offered: an equal, older or unreadable one is not. */
export function isNewerVersion(offered: unknown, running: string): boolean {
  return typeof offered === "string" && compareVersions(offered, running) === 1;
}
