// What the window shows: the sign-in screen, or the signed-in layout, with
// the toasts and the install banner over both.
import { useEffect, useRef } from "react";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import { flog } from "../core/logging";
import { useStore } from "../core/store_kit";
import { CrashFallback } from "./crash_fallback";
import { harnessSignIn } from "./harness_sign_in";
import { MainLayout } from "./main_layout";
import { Header, InstallBanner, PhotoReviewDialog } from "./screen_slots";
import { SignInScreen } from "./sign_in_screen";
import { ToastStack } from "./toast_stack";

// The automatic send starts once per run of the interface, not per sign-in.
let autoSendStarted = false;

function useSignedInStart(isAuthenticated: boolean): void {
  const checked = useRef(false);
  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    void authStore.getState().checkAuth();
  }, []);

  useEffect(() => {
    flog(`app boot: isAuthenticated=${isAuthenticated}`);
    if (!isAuthenticated) {
      void harnessSignIn();
      return;
    }
    const app = useAppStore.getState();
    app.loadMusicTracks();
    app.startNextRender();
    if (!autoSendStarted) {
      autoSendStarted = true;
      app.maybeAutoSendNext();
    }
  }, [isAuthenticated]);
}

export function AppRoot() {
  const isAuthenticated = useStore(authStore, (state) => state.isAuthenticated);
  useSignedInStart(isAuthenticated);
  return (
    <div className="app-background">
      {isAuthenticated ? (
        <>
          <Header />
          <main className="app-main">
            <CrashFallback>
              <MainLayout />
            </CrashFallback>
          </main>
          <ToastStack />
          <InstallBanner />
          <PhotoReviewDialog />
        </>
      ) : (
        <>
          <SignInScreen />
          <ToastStack />
          <InstallBanner />
        </>
      )}
    </div>
  );
}
