import { authStore } from "./auth_store";

/** The sign-in token every service-bound command receives as `authToken`; unset when signed out. */
export function currentAuthToken(): string | undefined {
  return authStore.getState().authToken ?? undefined;
}
