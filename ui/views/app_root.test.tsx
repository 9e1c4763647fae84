// The root's start-up: the harness check only while signed out, and the
// once-per-run automatic send.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import { fakeBackend } from "../core/testing/fake_backend";
import { fakeService, type ServiceCall } from "../core/testing/fake_service";
import { AppRoot } from "./app_root";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
let requests: ServiceCall[];
const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  requests = fakeService((call) =>
    call.headers.Authorization === "Bearer harness-tok" || call.headers.Authorization === "Bearer tok"
      ? { status: 200, body: { success: true, user: { email: "op@dz.test" } } }
      : { status: 401, body: { success: false } });
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
});

describe("application root", () => {
  // First in the file: the automatic send starts once per run of the page.
  it("skips the harness check when signed in, and starts the automatic send once per run", async () => {
    const started = { music: 0, runner: 0, send: 0 };
    useAppStore.setState({
      loadMusicTracks: async () => void started.music++,
      startNextRender: () => void started.runner++,
      maybeAutoSendNext: () => void started.send++,
    });
    authStore.setState({ user: { email: "op@dz.test" }, authToken: "tok", isAuthenticated: true });
    await act(async () => root.render(<AppRoot />));
    await settle();
    expect(fakeBackend.callsOf("get_harness_auth")).toHaveLength(0);
    expect(requests.map((call) => call.url.replace(/^.*\/api/, "/api"))).toEqual(["/api/current_user"]);

    await act(async () => authStore.setState({ isAuthenticated: false }));
    await act(async () => authStore.setState({ isAuthenticated: true }));
    await settle();
    expect(started).toEqual({ music: 2, runner: 2, send: 1 });
  });

  it("asks for the harness token only while signed out, and signs in with an accepted one", async () => {
    await act(async () => root.render(<AppRoot />));
    await settle();
    expect(fakeBackend.callsOf("get_harness_auth")).toHaveLength(1);
    expect(requests).toEqual([]); // no token, no request
    expect(host.textContent).toContain("Welcome Back");
    expect((window as { sorvaneStore?: unknown }).sorvaneStore).toBeUndefined();

    fakeBackend.answer("get_harness_auth", "harness-tok");
    await act(async () => authStore.setState({ user: { email: "x@dz.test" }, isAuthenticated: true }));
    await act(async () => authStore.setState({ user: null, isAuthenticated: false }));
    await settle();
    expect(fakeBackend.callsOf("get_harness_auth")).toHaveLength(2);
    expect(authStore.getState()).toMatchObject({ authToken: "harness-tok", isAuthenticated: true });
    expect(host.querySelector('[data-screen="header"]')).not.toBeNull();
    expect((window as { sorvaneStore?: unknown }).sorvaneStore).toBe(useAppStore);
    expect(fakeBackend.callsOf("log_frontend").map((args) => args.message))
      .toContain("harness auth: signed in from SORVANE_HARNESS_TOKEN");
  });
});
