// Automation: a token handed to the application through its environment
// signs the interface in once the service accepts it.
import { useAppStore } from "../core/app_store";
import { authStore, type AuthUser } from "../core/auth_store";
import { invoke } from "../core/bridge";
import { flog } from "../core/logging";
import { serviceRequest } from "../core/service_request";

export async function harnessSignIn(): Promise<void> {
  try {
    const token = await invoke<string | null>("get_harness_auth");
    if (!token) return;
    // A page run by automation offers its store, so the harness seeds it through the store's own actions.
    (window as unknown as { sorvaneStore?: typeof useAppStore }).sorvaneStore = useAppStore;
    const reply = await serviceRequest("GET", "/api/current_user", { token });
    if (reply.ok && reply.body.success === true) {
      authStore.setState({ authToken: token, user: reply.body.user as AuthUser, isAuthenticated: true });
      flog("harness auth: signed in from SORVANE_HARNESS_TOKEN");
    } else {
      flog("harness auth: token rejected by API");
    }
  } catch {
    // No harness, no service, or an unreadable answer: stay on the sign-in screen.
  }
}
