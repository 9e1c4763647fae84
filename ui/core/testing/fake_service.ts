// A stand-in for the backend service's sign-in routes in unit tests: each
// request is recorded and answered from a script.
import { vi } from "vitest";
import { SERVICE_ADDRESS_META } from "../service_address";

/** Where the fake service answers: the address the page is handed for the test. */
export const FAKE_SERVICE_URL = "https://api.example.test";

/** Hands the page `url` as the run's service address, as the app server does; null removes it. */
export function setServiceAddress(url: string | null) {
  document.head.querySelector(`meta[name="${SERVICE_ADDRESS_META}"]`)?.remove();
  if (url === null) return;
  const meta = document.createElement("meta");
  meta.name = SERVICE_ADDRESS_META;
  meta.content = url;
  document.head.prepend(meta);
}

export interface ServiceCall {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

export type ServiceAnswer = { status: number; body: unknown } | "network-failure" | "not-json";

export function fakeService(answer: (call: ServiceCall) => ServiceAnswer) {
  const calls: ServiceCall[] = [];
  setServiceAddress(FAKE_SERVICE_URL);
  vi.stubGlobal("fetch", async (url: string, init: RequestInit = {}) => {
    const call: ServiceCall = {
      method: init.method ?? "GET",
      url,
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body === undefined ? undefined : JSON.parse(String(init.body)),
    };
    calls.push(call);
    const reply = answer(call);
    if (reply === "network-failure") throw new TypeError("Failed to fetch");
    if (reply === "not-json") return new Response("<html>bad gateway</html>", { status: 502 });
    return new Response(JSON.stringify(reply.body), { status: reply.status });
  });
  return calls;
}
