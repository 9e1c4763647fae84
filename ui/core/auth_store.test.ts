import { afterEach, describe, expect, it, vi } from "vitest";
import { TOKEN_CREDENTIAL_KEY } from "./auth_restore";
import { AUTH_STORAGE_KEY, authStore } from "./auth_store";
import { FAKE_SERVICE_URL, fakeService, setServiceAddress, type ServiceAnswer } from "./testing/fake_service";

const USER = { email: "op@dz.test", name: "Op", dropzone_id: 7 };
const signedIn = () => authStore.setState({ user: USER, authToken: "tok-1", isAuthenticated: true });
const storedRecord = () => JSON.parse(localStorage.getItem(AUTH_STORAGE_KEY)!);

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("checkAuth", () => {
  it.each<[string, ServiceAnswer, boolean]>([
    ["accepted", { status: 200, body: { success: true, user: { ...USER, name: "Renamed" } } }, true],
    ["refused in the body", { status: 200, body: { success: false } }, false],
    ["refused by status", { status: 401, body: { success: false, error: "Unauthorized" } }, false],
    ["a server error", { status: 500, body: { error: "boom" } }, false],
    ["no answer", "network-failure", true],
    ["an answer that is not JSON", "not-json", true],
  ])("%s", async (_, answer, staysSignedIn) => {
    const calls = fakeService(() => answer);
    signedIn();
    await authStore.getState().checkAuth();
    expect(calls).toEqual([{
      method: "GET", url: `${FAKE_SERVICE_URL}/api/current_user`, headers: { Authorization: "Bearer tok-1" }, body: undefined,
    }]);
    const state = authStore.getState();
    expect([state.isAuthenticated, state.authToken !== null, state.user !== null]).toEqual(
      [staysSignedIn, staysSignedIn, staysSignedIn]);
    if (answer !== "network-failure" && answer !== "not-json" && staysSignedIn) expect(state.user?.name).toBe("Renamed");
  });

  it("sends nothing without a stored user", async () => {
    const calls = fakeService(() => ({ status: 200, body: { success: true, user: USER } }));
    authStore.setState({ authToken: "tok-1" });
    await authStore.getState().checkAuth();
    expect(calls).toEqual([]);
  });
});

describe("login and register", () => {
  it("signs in and keeps the token out of web storage", async () => {
    const calls = fakeService(() => ({ status: 200, body: { success: true, user: USER, auth_token: "tok-9" } }));
    await authStore.getState().login("op@dz.test", "hunter22");
    expect(calls[0]).toMatchObject({
      method: "POST", url: `${FAKE_SERVICE_URL}/api/login`, headers: { "Content-Type": "application/json" },
      body: { email: "op@dz.test", password: "hunter22" },
    });
    expect(authStore.getState()).toMatchObject({ user: USER, authToken: "tok-9", isAuthenticated: true, isLoading: false, error: null });
    expect(storedRecord()).toEqual({ state: { user: USER, isAuthenticated: true }, version: 0 });
    expect(localStorage.getItem(AUTH_STORAGE_KEY)).not.toContain("tok-9");
  });

  it.each<[string, "login" | "register", ServiceAnswer, string]>([
    ["login refused with a reason", "login", { status: 401, body: { success: false, error: "Invalid email or password" } }, "Invalid email or password"],
    ["login refused without one", "login", { status: 401, body: { success: false } }, "Login failed"],
    ["login without an answer", "login", "network-failure", "Failed to fetch"],
    ["registration refused with reasons", "register", { status: 422, body: { success: false, errors: ["Email taken", "Invite code invalid"] } }, "Email taken, Invite code invalid"],
    ["registration refused without them", "register", { status: 422, body: { success: false, error: "ignored" } }, "Registration failed"],
  ])("%s", async (_, action, answer, error) => {
    fakeService(() => answer);
    const state = authStore.getState();
    const attempt = action === "login" ? state.login("op@dz.test", "pw") : state.register("Op", "op@dz.test", "pw", "pw", "DZ-1");
    await expect(attempt).rejects.toThrow(error);
    expect(authStore.getState()).toMatchObject({ error, isLoading: false, isAuthenticated: false, authToken: null });
  });

  it("sends nothing and says why when the run has no service address", async () => {
    const calls = fakeService(() => ({ status: 200, body: { success: true, user: USER, auth_token: "tok-9" } }));
    setServiceAddress("");
    const error = "Failed to reach the service: this run has no usable service address (see the log)";
    await expect(authStore.getState().login("op@dz.test", "pw")).rejects.toThrow(error);
    expect(calls).toEqual([]);
    expect(authStore.getState()).toMatchObject({ error, isAuthenticated: false });
  });

  it("sends to the address the page was handed", async () => {
    const calls = fakeService(() => ({ status: 200, body: { success: true, user: USER, auth_token: "tok-9" } }));
    setServiceAddress("http://127.0.0.1:3111");
    await authStore.getState().login("op@dz.test", "pw");
    expect(calls.map((call) => call.url)).toEqual(["http://127.0.0.1:3111/api/login"]);
  });

  it("registers with the service's field names", async () => {
    const calls = fakeService(() => ({ status: 201, body: { success: true, user: USER, auth_token: "tok-2" } }));
    await authStore.getState().register("Op", "op@dz.test", "longenough", "longenough", "DZ-1");
    expect(calls[0].body).toEqual({
      name: "Op", email: "op@dz.test", password: "longenough", password_confirmation: "longenough", invite_code: "DZ-1",
    });
    expect(authStore.getState().isAuthenticated).toBe(true);
  });

  it("signs out locally even when the service cannot be reached", async () => {
    const calls = fakeService(() => "network-failure");
    signedIn();
    await authStore.getState().logout();
    expect(calls[0]).toMatchObject({ method: "DELETE", url: `${FAKE_SERVICE_URL}/api/logout`, headers: { Authorization: "Bearer tok-1" } });
    expect(authStore.getState()).toMatchObject({ user: null, authToken: null, isAuthenticated: false, isLoading: false });
    expect(storedRecord().state).toEqual({ user: null, isAuthenticated: false });
  });
});

describe("restoring the sign-in at load", () => {
  // Fresh copies of the stores (and of the fake core they talk to), loaded
  // over what web storage and the credential store hold now.
  async function load(credentials: Record<string, string> = {}) {
    vi.resetModules();
    const { fakeBackend: backend } = await import("./testing/fake_backend");
    for (const [key, value] of Object.entries(credentials)) backend.credentials.set(key, value);
    const { authStore: store } = await import("./auth_store");
    await (await import("./auth_restore")).restoreAuth();
    const logLines = () => backend.callsOf("log_frontend").map((args) => String(args.message));
    return { store, backend, logLines };
  }

  it("moves a token out of an older record into the credential store at once", async () => {
    localStorage.setItem(AUTH_STORAGE_KEY, JSON.stringify({ state: { user: USER, authToken: "old-tok", isAuthenticated: true }, version: 0 }));
    const { store, backend, logLines } = await load();
    expect(store.getState()).toMatchObject({ user: USER, authToken: "old-tok", isAuthenticated: true });
    expect(storedRecord()).toEqual({ state: { user: USER, isAuthenticated: true }, version: 0 });
    expect(backend.credentials.get(TOKEN_CREDENTIAL_KEY)).toBe("old-tok");
    expect(logLines()).toContain("auth rehydrate: restored=true isAuthenticated=true hasToken=true error=none");
  });

  it("takes the token from the credential store and keeps it in step", async () => {
    localStorage.setItem(AUTH_STORAGE_KEY, JSON.stringify({ state: { user: USER, isAuthenticated: true }, version: 0 }));
    const { store, backend } = await load({ [TOKEN_CREDENTIAL_KEY]: "kept-tok" });
    expect(store.getState().authToken).toBe("kept-tok");

    fakeService(() => ({ status: 200, body: { success: true, user: USER, auth_token: "new-tok" } }));
    await store.getState().login("op@dz.test", "pw");
    await Promise.resolve();
    expect(backend.credentials.get(TOKEN_CREDENTIAL_KEY)).toBe("new-tok");
    await store.getState().logout();
    await Promise.resolve();
    expect(backend.credentials.has(TOKEN_CREDENTIAL_KEY)).toBe(false);
  });

  it.each([
    ["nothing stored", null, "auth rehydrate: restored=false isAuthenticated=— hasToken=false error=none"],
    ["an unreadable record", "{not json", "auth rehydrate: restored=true isAuthenticated=false hasToken=false error="],
  ])("logs what it found: %s", async (_, stored, line) => {
    if (stored !== null) localStorage.setItem(AUTH_STORAGE_KEY, stored);
    const { store, logLines } = await load();
    expect(store.getState().isAuthenticated).toBe(false);
    expect(logLines().filter((message) => message.startsWith(line))).toHaveLength(1);
  });
});
