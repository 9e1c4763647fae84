/**
 * The text of a failure. Commands reject with their error text as a plain
 * string; other failures (a thrown Error) give their message.
 */
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
