// Every test starts from a fresh fake core, empty web storage and the
// stores' initial state.
import { beforeEach } from "vitest";
import { useAppStore } from "../app_store";
import { authStore } from "../auth_store";
import { fakeBackend } from "./fake_backend";

beforeEach(() => {
  fakeBackend.reset();
  localStorage.clear();
  authStore.setState({ user: null, authToken: null, isAuthenticated: false, isLoading: false, error: null });
  localStorage.clear();
  useAppStore.setState(useAppStore.getInitialState(), true);
});
