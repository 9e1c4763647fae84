// When the operator last changed each customer's cut by hand, for this run
// only; a new import or another dropzone forgets them all.
const stamps = new Map<string, number>();

export function clearManualEditStamps(): void {
  stamps.clear();
}

export function manualEditStampCount(): number {
  return stamps.size;
}

export function stampManualEdit(customerId: string, at: number = Date.now()): void {
  stamps.set(customerId, at);
}
