// The sign-in state the command layer reads the token from.
import { createStore } from "zustand/vanilla";

export interface AuthState {
  authToken: string | null;
}

export const authStore = createStore<AuthState>(() => ({ authToken: null }));
