export interface BackendEvent<T> {
  event: string;
  payload: T;
}
export type Unlisten = () => void;

export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
export function listen<T = unknown>(event: string, handler: (e: BackendEvent<T>) => void): Promise<Unlisten>;
export function unlisten<T = unknown>(event: string, handler: (e: BackendEvent<T>) => void): void;
export function assetUrl(path: string): string;
