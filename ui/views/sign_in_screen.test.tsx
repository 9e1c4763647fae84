// The sign-in screen as an operator uses it.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authStore } from "../core/auth_store";
import { fakeService, type ServiceCall } from "../core/testing/fake_service";
import { SignInScreen } from "./sign_in_screen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
let requests: ServiceCall[];

beforeEach(async () => {
  requests = fakeService(() => ({ status: 200, body: { success: true, user: { email: "a@dz.test" }, auth_token: "t" } }));
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  await act(async () => root.render(<SignInScreen />));
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
});

const ui = {
  field: (label: string) => host.querySelector<HTMLInputElement>(`input[placeholder="${label}"]`)!,
  async type(label: string, text: string) {
    const input = ui.field(label);
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    await act(async () => {
      setValue.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  },
  async click(text: string) {
    const button = [...host.querySelectorAll("button")].find((b) => b.textContent === text)!;
    await act(async () => button.click());
  },
  fields: () => [...host.querySelectorAll("input")].map((input) => [input.placeholder, input.value]),
  error: () => host.querySelector('[role="alert"]')?.textContent ?? null,
};

describe("sign-in screen", () => {
  it("checks the form before sending anything", async () => {
    await ui.click("Sign In");
    expect(ui.error()).toBe("Please fill in all fields");
    await ui.type("Email", "a@dz.test");
    await ui.type("Password", "pw");
    await ui.click("Sign In");
    expect(ui.error()).toBeNull();
    expect(requests.map((request) => request.url.replace(/^.*\/api/, "/api"))).toEqual(["/api/login"]);
    expect(authStore.getState().isAuthenticated).toBe(true);
  });

  it("refuses a 7-character password on registration and sends an 8-character one", async () => {
    await ui.click("Sign Up");
    expect(ui.fields().map(([label]) => label)).toEqual(["Full Name", "Dropzone Invite Code", "Email", "Password", "Confirm Password"]);
    for (const [label, text] of [["Full Name", "Ann"], ["Dropzone Invite Code", "DZ-1"], ["Email", "a@dz.test"],
      ["Password", "1234567"], ["Confirm Password", "1234567"]]) await ui.type(label, text);
    await ui.click("Create Account");
    expect(ui.error()).toBe("Password must be at least 8 characters");
    expect(requests).toEqual([]);

    await ui.type("Password", "12345678");
    await ui.type("Confirm Password", "12345678");
    await ui.click("Create Account");
    expect(requests.map((request) => request.body)).toEqual([{
      name: "Ann", email: "a@dz.test", password: "12345678", password_confirmation: "12345678", invite_code: "DZ-1",
    }]);
  });

  it("empties every field and message when switching back to login", async () => {
    await ui.type("Email", "a@dz.test");
    await ui.type("Password", "secret");
    await ui.click("Sign Up");
    await ui.type("Full Name", "Ann");
    await ui.click("Create Account");
    expect(ui.error()).toBe("Please fill in all fields");
    await ui.click("Login");
    expect(ui.fields()).toEqual([["Email", ""], ["Password", ""]]);
    expect(ui.error()).toBeNull();
  });

  it("shows the service's refusal once", async () => {
    vi.unstubAllGlobals();
    fakeService(() => ({ status: 401, body: { success: false, error: "Invalid email or password" } }));
    await ui.type("Email", "a@dz.test");
    await ui.type("Password", "wrong");
    await ui.click("Sign In");
    expect(ui.error()).toBe("Invalid email or password");
    expect(host.querySelectorAll('[role="alert"]')).toHaveLength(1);
  });
});
