// The support report dialog: a description, optionally the diagnostic logs
// and up to four screenshots, sent through the core; when the service cannot
// be reached the core saves the report on this computer and the dialog says so.
import { AlertTriangle, CheckCircle, ImagePlus, Loader2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { callCommand } from "../core/command_call";
import { sendSupportReport } from "../core/commands";
import { currentAuthToken } from "../core/auth_token";
import type { SupportReportResult } from "../core/backend_records";
import { messageOf } from "./update_banner_model";
import { useEscapeClose } from "../views/popover_close";
import { fileDialogAvailable, NO_FILE_DIALOG_TEXTS, useFileDialogAvailable } from "./file_dialog_availability";
import { needed, shellPlatform } from "./shell_platform";
import "./shell.css";

export const MAX_SUPPORT_SCREENSHOTS = 4;
export const SUPPORT_SCREENSHOT_EXTENSIONS = ["png", "jpg", "jpeg", "heic", "heif", "webp", "gif"];

/** Whether the core will attach a picked file, and why not. */
export interface ScreenshotCheck {
  path: string;
  attachable: boolean;
  reason: string | null;
}

export interface SupportDialogServices {
  send(
    description: string, includeLogs: boolean, userName: string | undefined, customerName: string | undefined,
    authToken: string | undefined, screenshotPaths: string[] | undefined,
  ): Promise<SupportReportResult>;
  pickImages(): Promise<string | string[] | null>;
  /** Whether images can be picked here (not in a browser without Sorvane's window). */
  canPickImages(): Promise<boolean>;
  checkScreenshots(paths: string[]): Promise<ScreenshotCheck[]>;
  authToken(): string | undefined;
}

export const hostSupportServices: SupportDialogServices = {
  send: sendSupportReport,
  pickImages: () => needed(shellPlatform.dialog, "file dialog").open({
    multiple: true, filters: [{ name: "Images", extensions: SUPPORT_SCREENSHOT_EXTENSIONS }],
  }),
  canPickImages: fileDialogAvailable,
  checkScreenshots: (screenshotPaths) => callCommand<ScreenshotCheck[]>("check_support_screenshots", { screenshotPaths }),
  authToken: currentAuthToken,
};

/** The picked paths appended to `list`: new ones only, in order, up to four in all. */
export function addScreenshots(list: string[], picked: string | string[] | null): string[] {
  if (!picked) return list;
  const next = [...list];
  for (const path of Array.isArray(picked) ? picked : [picked]) {
    if (next.length >= MAX_SUPPORT_SCREENSHOTS) break;
    if (!next.includes(path)) next.push(path);
  }
  return next;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

interface Props {
  onClose(): void;
  userName?: string;
  customerName?: string;
  services?: SupportDialogServices;
}

export function SupportReportDialog({ onClose, userName, customerName, services = hostSupportServices }: Props) {
  const [description, setDescription] = useState("");
  const [includeLogs, setIncludeLogs] = useState(true);
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<SupportReportResult | null>(null);
  const [errorText, setErrorText] = useState("");
  const [screenshots, setScreenshots] = useState<string[]>([]);
  // Why the core would leave a picked file out; absent: it will be attached.
  const [refusals, setRefusals] = useState<Record<string, string>>({});
  // Unknown until the host answers: the button stays usable meanwhile.
  const canPickImages = useFileDialogAvailable(services.canPickImages) !== false;
  const open = useRef(true);
  useEscapeClose(true, onClose);
  const textBox = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    textBox.current?.focus();
    return () => { open.current = false; };
  }, []);

  const addScreenshot = async () => {
    try {
      const picked = await services.pickImages();
      if (!open.current) return;
      const next = addScreenshots(screenshots, picked);
      setScreenshots(next);
      const fresh = next.filter((path) => !screenshots.includes(path));
      if (fresh.length === 0) return;
      // Said before sending, so the operator is not told "Report Sent" about
      // a report that left a screenshot behind.
      const checks = await services.checkScreenshots(fresh).catch((error) => {
        console.warn("Screenshot check failed:", error);
        return [] as ScreenshotCheck[];
      });
      if (!open.current) return;
      setRefusals((known) => {
        const updated = { ...known };
        for (const check of checks) {
          if (!check.attachable) updated[check.path] = check.reason ?? "it cannot be read";
        }
        return updated;
      });
    } catch (error) {
      console.error("Screenshot picker error:", error);
    }
  };

  const trimmed = description.trim();
  const send = async () => {
    if (!trimmed || sending) return;
    setSending(true);
    setErrorText("");
    try {
      const answer = await services.send(trimmed, includeLogs, userName, customerName, services.authToken(),
        screenshots.length > 0 ? screenshots : undefined);
      if (!open.current) return;
      if (answer.status === "failed") {
        setErrorText(answer.error || "Could not send the report. Please try again.");
      } else {
        setResult(answer);
      }
    } catch (error) {
      if (open.current) setErrorText(messageOf(error));
    } finally {
      if (open.current) setSending(false);
    }
  };

  if (result) {
    const sent = result.status === "sent";
    return (
      <div className="dialog-backdrop">
        <div className="dialog-panel dialog-result" role="dialog" aria-label={sent ? "Report Sent" : "Couldn't Reach the Server"}>
          {sent ? <CheckCircle className="dialog-symbol ok" aria-hidden="true" />
            : <AlertTriangle className="dialog-symbol amber" aria-hidden="true" />}
          <h2>{sent ? "Report Sent" : "Couldn't Reach the Server"}</h2>
          {sent ? (
            <p>Your report reached the team — we'll get back to you. Thanks for helping us improve Sorvane.</p>
          ) : (
            <p>
              Your report was saved on this computer instead — it has <span className="amber">not</span> reached the
              team yet and we'll need to collect it manually. Please mention it when you contact support.
            </p>
          )}
          {!sent && result.path && (
            <div className="dialog-saved">
              <span>Saved to:</span>
              <code>{result.path}</code>
            </div>
          )}
          <button type="button" className="btn-gradient dialog-button" onClick={onClose}>{sent ? "Back to Work" : "Close"}</button>
        </div>
      </div>
    );
  }

  return (
    <div className="dialog-backdrop" onClick={(event) => { if (event.target === event.currentTarget) onClose(); }}>
      <div className="dialog-panel" role="dialog" aria-label="Report an Issue">
        <div className="dialog-head">
          <div>
            <h2>Report an Issue</h2>
            <p className="dialog-note">We'll look into it right away</p>
          </div>
          <button type="button" className="dialog-close" aria-label="Close" onClick={onClose}><X aria-hidden="true" /></button>
        </div>
        <label className="dialog-field">
          <span>What happened?</span>
          <textarea ref={textBox} rows={4} value={description} onChange={(event) => setDescription(event.target.value)}
            placeholder="E.g. Exit wasn't detected on a GoPro Hero 12 clip, or upload failed after 80%..." />
        </label>
        <label className="dialog-check">
          <input type="checkbox" checked={includeLogs} onChange={(event) => setIncludeLogs(event.target.checked)} />
          <span>Include diagnostic logs</span>
        </label>
        <p className="dialog-note">Helps us debug the issue. Logs are sanitized — no passwords or personal data.</p>
        <button type="button" className="btn-outline-gradient dialog-attach" onClick={() => void addScreenshot()}
          disabled={screenshots.length >= MAX_SUPPORT_SCREENSHOTS || !canPickImages}>
          <ImagePlus aria-hidden="true" />
          {screenshots.length === 0 ? "Attach a screenshot (optional)"
            : `Add screenshot (${screenshots.length}/${MAX_SUPPORT_SCREENSHOTS})`}
        </button>
        {!canPickImages && <p className="dialog-note">{NO_FILE_DIALOG_TEXTS.screenshot}</p>}
        {screenshots.length > 0 && (
          <ul className="dialog-shots">
            {screenshots.map((path) => (
              <li key={path}>
                <span className="shot-name">{fileName(path)}</span>
                {refusals[path] && <span className="shot-refused">won't be attached: {refusals[path]}</span>}
                <button type="button" title="Remove" aria-label="Remove"
                  onClick={() => setScreenshots((list) => list.filter((item) => item !== path))}>
                  <X aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
        {errorText && <div className="dialog-error" role="alert">{errorText}</div>}
        <div className="dialog-foot">
          <button type="button" className="dialog-cancel" onClick={onClose}>Cancel</button>
          <button type="button" className="btn-gradient dialog-button" disabled={!trimmed || sending} onClick={() => void send()}>
            {sending ? <><Loader2 className="spin" aria-hidden="true" /> Sending...</> : errorText ? "Retry" : "Send Report"}
          </button>
        </div>
      </div>
    </div>
  );
}
