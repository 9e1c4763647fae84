// The sign-in state: the user record (with the dropzone's settings) and the
// bearer token. The record survives restarts in web storage; the token only
// in the operating system's credential store.
import { errorText } from "./error_text";
import { serviceRequest } from "./service_request";
import { createJSONStorage, createStore, persist } from "./store_kit";

export interface DropzoneSettings {
  background_clip_seconds?: unknown;
  default_filming_mode?: unknown;
  default_template_preset?: unknown;
  music_switch_lead_clips?: unknown;
  slomo_style?: unknown;
  intro_video_url?: string | null;
  outro_video_url?: string | null;
  share_detection_telemetry?: boolean | null;
  photo_price_cents?: number | null;
  [further: string]: unknown;
}

export interface AuthUser {
  email: string;
  name?: string | null;
  dropzone_id?: string | number | null;
  dropzone_name?: string | null;
  dropzone?: DropzoneSettings | null;
  [further: string]: unknown;
}

export interface AuthState {
  user: AuthUser | null;
  authToken: string | null;
  isAuthenticated: boolean;
  isLoading: boolean;
  error: string | null;
  login(email: string, password: string): Promise<void>;
  register(name: string, email: string, password: string, confirmation: string, inviteCode: string): Promise<void>;
  logout(): Promise<void>;
  checkAuth(): Promise<void>;
  clearError(): void;
}

export const AUTH_STORAGE_KEY = "sorvane-auth";

/** What a read of the stored record found, for the restore log line. */
export const storedAuthRead: { found: boolean; legacyToken: string | null; error: string | null } = {
  found: false,
  legacyToken: null,
  error: null,
};

// Web storage that remembers whether the record was there and why a read failed.
const recordStorage = createJSONStorage(() => ({
  getItem(name: string) {
    try {
      const raw = localStorage.getItem(name);
      storedAuthRead.found = raw !== null;
      return raw;
    } catch (failure) {
      storedAuthRead.error = errorText(failure);
      return null;
    }
  },
  // A full or blocked web storage must not stop a sign-in; the record is a convenience.
  setItem: (name: string, value: string) => {
    try {
      localStorage.setItem(name, value);
    } catch {}
  },
  removeItem: (name: string) => {
    try {
      localStorage.removeItem(name);
    } catch {}
  },
}));

const SIGNED_OUT = { user: null, authToken: null, isAuthenticated: false };

export const authStore = createStore<AuthState>()(
  persist(
    (set, get) => {
      async function signIn(path: string, body: object, failureText: (reply: Record<string, unknown>) => string) {
        set({ isLoading: true, error: null });
        try {
          const reply = await serviceRequest("POST", path, { body });
          if (reply.ok && reply.body.success === true) {
            set({
              user: reply.body.user as AuthUser,
              authToken: (reply.body.auth_token as string) ?? null,
              isAuthenticated: true,
              isLoading: false,
              error: null,
            });
            return;
          }
          throw new Error(failureText(reply.body));
        } catch (failure) {
          set({ error: errorText(failure), isLoading: false });
          throw failure;
        }
      }

      return {
        ...SIGNED_OUT,
        isLoading: false,
        error: null,

        login: (email, password) =>
          signIn("/api/login", { email, password }, (reply) =>
            typeof reply.error === "string" && reply.error ? reply.error : "Login failed"),

        register: (name, email, password, confirmation, inviteCode) =>
          signIn(
            "/api/register",
            { name, email, password, password_confirmation: confirmation, invite_code: inviteCode },
            (reply) =>
              Array.isArray(reply.errors) && reply.errors.length > 0 ? reply.errors.join(", ") : "Registration failed",
          ),

        async logout() {
          set({ isLoading: true });
          const token = get().authToken;
          try {
            await serviceRequest("DELETE", "/api/logout", { token });
          } catch {
            // Signing out locally never depends on the service.
          }
          set({ ...SIGNED_OUT, isLoading: false, error: null });
        },

        async checkAuth() {
          const { user, authToken } = get();
          if (!user) return;
          let reply;
          try {
            reply = await serviceRequest("GET", "/api/current_user", { token: authToken });
          } catch {
            return; // no answer: the stored state stands
          }
          if (reply.ok && reply.body.success === true) {
            set({ user: reply.body.user as AuthUser, isAuthenticated: true });
          } else {
            set({ ...SIGNED_OUT });
          }
        },

        clearError: () => set({ error: null }),
      };
    },
    {
      name: AUTH_STORAGE_KEY,
      version: 0,
      storage: recordStorage,
      onRehydrateStorage: () => (_state, failure) => {
        if (failure) storedAuthRead.error = errorText(failure);
      },
      partialize: (state) => ({ user: state.user, isAuthenticated: state.isAuthenticated }),
      // An older record kept the token itself: take it, and keep it out of the record.
      merge: (stored, current) => {
        const { authToken, ...record } = (stored ?? {}) as Partial<AuthState>;
        if (typeof authToken === "string" && authToken) storedAuthRead.legacyToken = authToken;
        return { ...current, ...record, authToken: storedAuthRead.legacyToken ?? current.authToken };
      },
    },
  ),
);

// Rewrite a record that still held the token at once, without it.
if (storedAuthRead.legacyToken) authStore.setState({});
