// A stand-in for the backend service's sign-in routes in unit tests: each
// request is recorded and answered from a script.
import { vi } from "vitest";

export interface ServiceCall {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

export type ServiceAnswer = { status: number; body: unknown } | "network-failure" | "not-json";

export function fakeService(answer: (call: ServiceCall) => ServiceAnswer) {
  const calls: ServiceCall[] = [];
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
