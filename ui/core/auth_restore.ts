// Brings the token back from the credential store before anything talks to
// the service, and keeps the credential store in step with the sign-in.
import { authStore, storedAuthRead } from "./auth_store";
import { platform } from "./bridge";
import { errorText } from "./error_text";
import { logToBackend } from "./logging";

export const TOKEN_CREDENTIAL_KEY = "video.sorvane.desktop/auth-token";

async function readStoredToken(): Promise<{ token: string | null; error: string | null }> {
  const credentials = platform.credentials;
  if (storedAuthRead.legacyToken) {
    await credentials?.set(TOKEN_CREDENTIAL_KEY, storedAuthRead.legacyToken).catch(() => {});
    return { token: storedAuthRead.legacyToken, error: null };
  }
  if (!credentials) return { token: null, error: null };
  try {
    return { token: await credentials.get(TOKEN_CREDENTIAL_KEY), error: null };
  } catch (failure) {
    return { token: null, error: errorText(failure) };
  }
}

function keepCredentialInStep(): void {
  authStore.subscribe((state, previous) => {
    if (state.authToken === previous.authToken) return;
    const credentials = platform.credentials;
    const saved = state.authToken
      ? credentials?.set(TOKEN_CREDENTIAL_KEY, state.authToken)
      : credentials?.remove(TOKEN_CREDENTIAL_KEY);
    saved?.catch((failure: unknown) => logToBackend(`auth token store failed: ${errorText(failure)}`, "warn"));
  });
}

/** Runs once when the interface loads, before `checkAuth`. */
export async function restoreAuth(): Promise<void> {
  const { token, error } = await readStoredToken();
  // A sign-in that happened while the read was running wins.
  if (token && !authStore.getState().authToken) authStore.setState({ authToken: token });
  keepCredentialInStep();
  const state = authStore.getState();
  const readError = storedAuthRead.error ?? error;
  logToBackend(
    `auth rehydrate: restored=${storedAuthRead.found} ` +
      `isAuthenticated=${storedAuthRead.found ? state.isAuthenticated : "—"} ` +
      `hasToken=${state.authToken !== null} error=${readError ? readError.slice(0, 200) : "none"}`,
  );
}
