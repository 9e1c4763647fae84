// The page's own requests to the backend service (sign-in only; every other
// service call goes through a backend command).
import { serviceBaseUrl } from "./service_address";

export interface ServiceReply {
  ok: boolean;
  status: number;
  body: Record<string, unknown>;
}

/**
 * Sends one JSON request to the service and reads the JSON answer whatever
 * its status. A request without an answer, or an answer that is not JSON,
 * fails with the platform's error text; so does a run without a service
 * address, before anything is sent.
 */
export async function serviceRequest(
  method: "GET" | "POST" | "DELETE",
  path: string,
  options: { token?: string | null; body?: unknown } = {},
): Promise<ServiceReply> {
  const base = serviceBaseUrl();
  if (!base) throw new Error("Failed to reach the service: this run has no usable service address (see the log)");
  const headers: Record<string, string> = {};
  if (options.body !== undefined) headers["Content-Type"] = "application/json";
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  const response = await fetch(`${base}${path}`, {
    method,
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  const body = await response.json();
  return { ok: response.ok, status: response.status, body: body && typeof body === "object" ? body : {} };
}
