import { beforeEach } from "vitest";
import { authStore } from "../auth_store";
import { fakeBackend } from "./fake_backend";

beforeEach(() => {
  fakeBackend.reset();
  authStore.setState({ authToken: null });
});
