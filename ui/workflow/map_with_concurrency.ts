/**
 * Runs `work` over `items` with at most `limit` in flight; each free worker
 * takes the next untaken item. Results come back in the items' order.
 */
export async function mapWithConcurrency<T, R>(
  items: readonly T[],
  limit: number,
  work: (item: T, index: number) => Promise<R>,
): Promise<R[]> {
  const results: R[] = new Array(items.length);
  const workers = Math.min(Math.max(1, Math.floor(limit) || 1), items.length);
  let nextIndex = 0;
  const worker = async () => {
    while (nextIndex < items.length) {
      const index = nextIndex++;
      results[index] = await work(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: workers }, worker));
  return results;
}
