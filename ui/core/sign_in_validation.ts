// The sign-in screen's own checks, in the order the operator sees them.
export type SignInMode = "login" | "register";

export interface SignInFields {
  name: string;
  inviteCode: string;
  email: string;
  password: string;
  confirmation: string;
}

// A local part of letters, digits and . ! # $ % & ' * + / = ? ^ _ ` { | } ~ -,
// then labels of letters, digits and hyphens joined by single dots (a domain
// without a dot passes: the service decides).
const EMAIL = /^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*$/;

export const MIN_PASSWORD_LENGTH = 8;

/** The message to show, or null when the form may be sent. */
export function signInProblem(mode: SignInMode, fields: SignInFields): string | null {
  if (!fields.email || !fields.password) return "Please fill in all fields";
  if (!EMAIL.test(fields.email)) return "Please enter a valid email address";
  if (mode === "login") return null;
  if (!fields.name) return "Please enter your name";
  if (!fields.inviteCode) return "Please enter your dropzone invite code";
  if (fields.password !== fields.confirmation) return "Passwords do not match";
  if (fields.password.length < MIN_PASSWORD_LENGTH) return "Password must be at least 8 characters";
  return null;
}
