/** The local calendar date of `when` as "YYYY-MM-DD": the day the operator's jumps belong to. */
export function localDateString(when: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${String(when.getFullYear()).padStart(4, "0")}-${pad(when.getMonth() + 1)}-${pad(when.getDate())}`;
}
