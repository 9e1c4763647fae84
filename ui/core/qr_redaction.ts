// A QR code looks its customer up without sign-in and logs travel in support
// reports, so a log line shows at most half of a code: nothing of one shorter
// than 34 characters, else its head and tail. The core masks the same way.
const SHORTEST_SHOWN = 34;
const HEAD = 11;
const TAIL = 6;

export function redactQr(qr: string): string {
  const characters = Array.from(qr.trim());
  if (characters.length < SHORTEST_SHOWN) return "[redacted]";
  return `${characters.slice(0, HEAD).join("")}...${characters.slice(-TAIL).join("")}`;
}
