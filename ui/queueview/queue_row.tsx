// One render queue item as a row: who it is for, where it stands, and the
// buttons the section hands it. A control whose handler is not given is not
// shown. The row keeps only the address being typed and whether its e-mail
// editor is open.
import { Archive, Eye, Loader2, Mail, Pencil, RotateCcw, Send, Trash2, Upload, User, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useAppStore } from "../core/app_store";
import { isValidEmail } from "../core/clip_helpers";
import { deliveryStateLabel } from "../delivery/delivery_failure";
import { lastDeliveryState } from "../delivery/send_render";
import { earlierEmailOf, secondVideoText } from "../delivery/redelivery";
import { shortClipWarning } from "../delivery/send_checks";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { StillsPicker } from "../editor/stills_picker";
import { chosenClipCount, clipCountText, clockTime, itemPhotos, rowFacts, sendAddress } from "./queue_sections";

export interface QueueRowProps {
  render: RenderQueueItem;
  isActive?: boolean;
  onSend?(email?: string): void;
  onEdit?(): void;
  onRetry?(): void;
  onCancel?(): void;
  onDismiss?(): void;
  onArchive?(): void;
  onPreview?(): void;
  /** The row is of the customer picked in the day list: marked, and brought into view. */
  selected?: boolean;
}

// The stills strip writes the choice straight into the item; photos already
// uploaded for an older choice no longer count.
function writeSelectedPhotos(renderId: string, paths: string[]): void {
  useAppStore.setState((state) => ({
    renderQueue: state.renderQueue.map((item) => {
      if (item.id !== renderId) return item;
      const next = { ...item, selected_photos: paths };
      delete next.uploaded_photos_at;
      return next;
    }),
  }));
}

export function QueueRow({ render, isActive = false, onSend, onEdit, onRetry, onCancel, onDismiss, onArchive, onPreview, selected = false }: QueueRowProps) {
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (selected) row.current?.scrollIntoView?.({ block: "nearest" });
  }, [selected]);
  const [typed, setTyped] = useState("");
  const [editorOpen, setEditorOpen] = useState(false);
  const facts = rowFacts(render, typed);
  const queue = useAppStore((s) => s.renderQueue);
  const earlier = facts.sent ? null : earlierEmailOf(render, queue);
  const shortClip = facts.readyToSend ? shortClipWarning(render) : null;
  const send = () => onSend?.(sendAddress(facts, typed));
  const label = render.status === "Complete" ? deliveryStateLabel(lastDeliveryState(render.id)) : undefined;
  const photos = itemPhotos(render);
  const buttonsShown = facts.readyToSend && !editorOpen;
  const closeEditor = () => {
    setEditorOpen(false);
    setTyped("");
  };
  const stage = render.completion_stage ?? "";
  const progressLine = !facts.uploading && stage !== ""
    ? stage
    : facts.uploading ? `${render.progress}% uploaded` : `${render.progress}% complete`;

  return (
    <div ref={row} className={`queue-row${isActive ? " queue-row-active" : ""}${selected ? " queue-row-selected" : ""}`}
      data-render={render.id} aria-current={selected || undefined}>
      <div className="queue-row-main">
        <span className={`queue-avatar${render.customer ? " queue-avatar-customer" : ""}`}><User aria-hidden /></span>
        <div className="queue-row-body">
          <div className="queue-row-title">
            <span className="queue-row-name">{render.customer?.name || "Unknown Customer"}</span>
            {facts.sent && <span className="chip chip-cyan">Delivered</span>}
            {earlier && <span className="chip chip-amber">{secondVideoText(earlier)}</span>}
            {facts.uploading && <span className="chip chip-orange"><Loader2 className="spin" aria-hidden />Uploading</span>}
          </div>
          <div className="queue-row-summary">
            {clipCountText(chosenClipCount(render), facts.addressOnFile || "No email")}
            {facts.readyToSend && facts.addressOnFile !== "" && !editorOpen && (
              <button
                type="button" className="icon-button" title="Edit email before sending" aria-label="Edit email before sending"
                onClick={() => {
                  setTyped(facts.addressOnFile);
                  setEditorOpen(true);
                }}
              ><Pencil aria-hidden /></button>
            )}
          </div>
          {label && <div className="queue-row-label">{label}</div>}
          {(facts.working || facts.uploading) && (
            <div className="queue-progress">
              <div className="progress-track">
                <div
                  className={`progress-bar ${facts.uploading ? "progress-orange" : "progress-cyan"}`}
                  role="progressbar" aria-valuenow={render.progress} style={{ width: `${render.progress}%` }}
                />
              </div>
              <span className="queue-progress-line">{progressLine}</span>
            </div>
          )}
          {render.error && <div className="queue-row-error">{render.error}</div>}
          {shortClip && <div className="queue-row-label text-amber">{shortClip}</div>}
          {facts.readyToSend && photos.candidates.length > 0 && (
            <StillsPicker
              photos={photos.candidates} initialSelected={photos.selected}
              onSelectionChange={(paths) => writeSelectedPhotos(render.id, paths)}
            />
          )}
          <div className="queue-row-time">
            {render.completed_at ? `Completed ${clockTime(render.completed_at)}` : `Queued ${clockTime(render.created_at)}`}
          </div>
        </div>
        <div className="queue-row-buttons">
          {(render.status === "Complete" || facts.uploading) && onPreview && (
            <button type="button" title="Preview video" onClick={onPreview}><Eye aria-hidden />Preview</button>
          )}
          {onEdit && render.status === "Complete" && (
            <button type="button" title="Edit clips again" onClick={onEdit}><Pencil aria-hidden />Edit</button>
          )}
          {buttonsShown && facts.hasAddress && (
            <button
              type="button" className="btn-gradient" disabled={!facts.targetValid}
              title={facts.targetValid ? `Send to ${facts.target}` : "Invalid email address"} onClick={send}
            ><Send aria-hidden />Send</button>
          )}
          {buttonsShown && !facts.hasAddress && facts.uploaded && (
            <button type="button" className="button-done" disabled title="Video is uploaded. Add an email to send the download link.">
              Uploaded
            </button>
          )}
          {buttonsShown && !facts.hasAddress && !facts.uploaded && (
            <button type="button" title="Upload video to cloud" onClick={() => onSend?.()}><Upload aria-hidden />Upload</button>
          )}
          {buttonsShown && !facts.hasAddress && (
            <button type="button" title="Enter email to send" onClick={() => setEditorOpen(true)}>+ Email</button>
          )}
          {onCancel && (facts.working || render.status === "Queued") && (
            <button type="button" title="Cancel render" onClick={onCancel}><X aria-hidden />Cancel</button>
          )}
          {onRetry && render.status === "Failed" && (
            <button type="button" title="Retry" onClick={onRetry}><RotateCcw aria-hidden />Retry</button>
          )}
          {onArchive && facts.sent && !render.archived_at && (
            <button type="button" title="Archive — move to History" onClick={onArchive}><Archive aria-hidden />Archive</button>
          )}
          {onDismiss && facts.closed && (
            <button type="button" title="Dismiss — removes this queue entry only" onClick={onDismiss}><Trash2 aria-hidden />Dismiss</button>
          )}
        </div>
      </div>
      {editorOpen && facts.readyToSend && (
        <div className="queue-email-editor">
          <Mail aria-hidden />
          <input
            type="email" aria-label="Customer email" placeholder="jumper@example.com" autoFocus value={typed}
            onChange={(event) => setTyped(event.target.value)}
          />
          <button type="button" className="btn-gradient" disabled={!isValidEmail(typed)} onClick={send}>Send</button>
          <button type="button" onClick={closeEditor}>Cancel</button>
        </div>
      )}
    </div>
  );
}
