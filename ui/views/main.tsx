import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { restoreAuth } from "../core/auth_restore";
import { startStoreReactions } from "../core/store_reactions";
import { editSessionAutoSave } from "../sessions/session_autosave";
import { AppRoot } from "./app_root";
import "./theme.css";

// The sign-in record is read back when its store loads; the token follows
// from the credential store before anything talks to the service.
await restoreAuth();
startStoreReactions({ editSessionAutoSave });
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
