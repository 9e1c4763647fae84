import { describe, expect, it } from "vitest";
import { signInProblem, type SignInFields } from "./sign_in_validation";

const login = (email: string, password: string) =>
  signInProblem("login", { name: "", inviteCode: "", email, password, confirmation: "" });
const register = (changes: Partial<SignInFields>) =>
  signInProblem("register", {
    name: "Ann Diver", inviteCode: "DZ-42", email: "ann@dz.test", password: "12345678", confirmation: "12345678",
    ...changes,
  });

describe("sign-in checks", () => {
  it.each([
    ["", "pw", "Please fill in all fields"],
    ["ann@dz.test", "", "Please fill in all fields"],
    ["ann", "pw", "Please enter a valid email address"],
    ["ann@dz..test", "pw", "Please enter a valid email address"],
    ["ann @dz.test", "pw", "Please enter a valid email address"],
    ["ann@localhost", "pw", null], // no top-level domain: the service decides
    ["o'neil+jump`{x}~@dz-1.example.test", "pw", null],
    ["ann@dz.test", "x", null], // the password length is only checked on registration
  ])("login %j / %j", (email, password, problem) => {
    expect(login(email, password)).toBe(problem);
  });

  it.each<[Partial<SignInFields>, string | null]>([
    [{}, null],
    [{ email: "" }, "Please fill in all fields"], // empty fields come before the others
    [{ name: "" }, "Please enter your name"],
    [{ name: "", inviteCode: "" }, "Please enter your name"],
    [{ inviteCode: "" }, "Please enter your dropzone invite code"],
    [{ confirmation: "1234567" }, "Passwords do not match"],
    [{ password: "1234567", confirmation: "1234567" }, "Password must be at least 8 characters"],
    [{ password: " 1234567", confirmation: " 1234567" }, null], // values are taken as typed
  ])("register with %j", (changes, problem) => {
    expect(register(changes)).toBe(problem);
  });
});
