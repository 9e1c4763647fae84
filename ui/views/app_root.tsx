// What the window shows.
import { useEffect } from "react";
import { authStore } from "../core/auth_store";
import { flog } from "../core/logging";

export function AppRoot() {
  useEffect(() => {
    flog(`app boot: isAuthenticated=${authStore.getState().authToken !== null}`);
  }, []);
  return (
    <main className="app-root">
      <img src="/sorvane-logo.png" alt="Sorvane" width={64} height={64} />
      <h1>SORVANE</h1>
    </main>
  );
}
