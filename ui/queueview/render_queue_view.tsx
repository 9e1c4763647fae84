// The render queue screen: every item of this machine from queueing to
// delivery, in sections, with the store's actions on each row. It holds no
// queue logic: sections come from the queue's fields, actions from the store.
import { ArrowLeft, ChevronDown, ChevronRight, Inbox, Loader2, Send, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { assetUrl } from "../core/bridge";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { useAppStore } from "../core/app_store";
import { useEscapeClose } from "../views/popover_close";
import { QueueRow } from "./queue_row";
import { RenderPreview } from "./render_preview";
import { SendCheckDialog } from "./send_check_dialog";
import { groupHistoryByDay, historyDayLabel, queueHeaderLine, queueSections } from "./queue_sections";
import "./queueview.css";

interface Preview {
  url: string;
  path: string;
  reelUrl?: string;
  title: string;
}

function Overlay({ label, wide = false, onClose, children }: { label: string; wide?: boolean; onClose(): void; children: ReactNode }) {
  useEscapeClose(true, onClose);
  return (
    <div className="overlay" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className={`overlay-panel${wide ? " overlay-wide" : ""}`} role="dialog" aria-modal="true" aria-label={label}>{children}</div>
    </div>
  );
}

function Section({ heading, action, children }: { heading: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section className="queue-section">
      <header className="queue-section-header">
        <h3>{heading}</h3>
        {action}
      </header>
      {children}
    </section>
  );
}

const DISMISS_TEXT =
  "This only removes the entry from your local queue. It never deletes an uploaded video or customer record, and any rendered file on disk is left untouched.";

export const importCountText = (count: number) =>
  `You currently have ${count} ${count === 1 ? "video" : "videos"} imported. Editing this render will replace them with its clips. Make sure you've queued or finished with the current import first.`;

export function RenderQueueView() {
  const renderQueue = useAppStore((s) => s.renderQueue);
  const activeRender = useAppStore((s) => s.activeRender);
  const importedCount = useAppStore((s) => s.importedVideos.length);
  const hasVideo = useAppStore((s) => s.video !== null);
  const isBatchProcessing = useAppStore((s) => s.isBatchProcessing);
  const batchProgress = useAppStore((s) => s.batchProgress);
  const selectedCustomerId = useAppStore((s) => s.selectedCustomerId);
  const actions = useAppStore.getState;
  const mine = (item: RenderQueueItem) => selectedCustomerId !== null && item.customer?.id === selectedCustomerId;

  const [preview, setPreview] = useState<Preview | null>(null);
  const [dismissId, setDismissId] = useState<string | null>(null);
  const [replaceId, setReplaceId] = useState<string | null>(null);
  const [openDays, setOpenDays] = useState<ReadonlySet<string>>(new Set());

  const now = new Date();
  const sections = queueSections(renderQueue, now);
  const back = () => actions().setView(hasVideo ? "edit" : "import");
  const backButton = <button type="button" onClick={back}><ArrowLeft aria-hidden />Back to workspace</button>;

  const showPreview = (item: RenderQueueItem) => () =>
    setPreview({
      url: assetUrl(item.output_path), path: item.output_path, title: item.customer?.name || "Video",
      reelUrl: item.social_output_path ? assetUrl(item.social_output_path) : undefined,
    });
  const edit = (item: RenderQueueItem) => () => {
    if (actions().importedVideos.length === 0) actions().editRender(item.id);
    else setReplaceId(item.id);
  };
  const toggleDay = (day: string) => setOpenDays((days) => {
    const next = new Set(days);
    if (next.has(day)) next.delete(day);
    else next.add(day);
    return next;
  });

  const sendAll = sections.sendable.length > 1 && (
    <button type="button" className="btn-gradient" disabled={isBatchProcessing} onClick={() => void actions().sendAllReady()}>
      {isBatchProcessing
        ? <><Loader2 className="spin" aria-hidden />{batchProgress ? `Sending ${batchProgress.current}/${batchProgress.total}` : "Sending ..."}</>
        : <><Send aria-hidden />Send All</>}
    </button>
  );
  const activeItem = activeRender && {
    ...activeRender,
    completion_stage: renderQueue.find((item) => item.id === activeRender.id)?.completion_stage,
  };

  return (
    <div className="queue-view">
      <header className="queue-header">
        <div>
          <h2>Render Queue</h2>
          <p>{queueHeaderLine(sections)}</p>
        </div>
        {sections.unsentEarlier.length > 0 && (
          <span className="chip chip-amber">{sections.unsentEarlier.length} unsent from previous days</span>
        )}
        {backButton}
      </header>

      {renderQueue.length === 0 ? (
        <div className="queue-empty">
          <Inbox aria-hidden />
          <h3>Nothing in the queue yet</h3>
          <p>Add an edit to the queue — it renders here, then you choose when to send.</p>
          {backButton}
        </div>
      ) : (
        <>
          {activeItem && (
            <Section heading="Currently Rendering">
              <QueueRow render={activeItem} isActive onCancel={() => actions().cancelRender(activeItem.id)} />
            </Section>
          )}
          {sections.toSend.length > 0 && (
            <Section heading={`Ready to Send (${sections.toSend.length})`} action={sendAll}>
              {sections.toSend.map((item) => (
                <QueueRow
                  key={item.id} render={item} onEdit={edit(item)} onPreview={showPreview(item)} selected={mine(item)}
                  onSend={(email) => actions().requestSendRender(item.id, email)}
                />
              ))}
            </Section>
          )}
          {sections.queued.length > 0 && (
            <Section heading={`Queued (${sections.queued.length})`}>
              {sections.queued.map((item) => (
                <QueueRow key={item.id} render={item} selected={mine(item)} onCancel={() => actions().cancelRender(item.id)} />
              ))}
            </Section>
          )}
          {sections.deliveredToday.length > 0 && (
            <Section heading={`Delivered Today (${sections.deliveredToday.length})`}>
              {sections.deliveredToday.map((item) => (
                <QueueRow
                  key={item.id} render={item} onEdit={edit(item)} onPreview={showPreview(item)} selected={mine(item)}
                  onArchive={() => actions().archiveRender(item.id)}
                />
              ))}
            </Section>
          )}
          {sections.failed.length > 0 && (
            <Section heading={`Failed (${sections.failed.length})`}>
              {sections.failed.map((item) => (
                <QueueRow
                  key={item.id} render={item} selected={mine(item)} onRetry={() => actions().retryRender(item.id)}
                  onDismiss={() => setDismissId(item.id)}
                />
              ))}
            </Section>
          )}
          {sections.history.length > 0 && (
            <Section heading={`History (${sections.history.length})`}>
              {groupHistoryByDay(sections.history).map(({ day, items }) => (
                <div key={day} className="history-day">
                  <button type="button" className="history-day-toggle" aria-expanded={openDays.has(day)} onClick={() => toggleDay(day)}>
                    {openDays.has(day) ? <ChevronDown aria-hidden /> : <ChevronRight aria-hidden />}
                    {`${historyDayLabel(day, now)} — ${items.length} delivered`}
                  </button>
                  {openDays.has(day) && items.map((item) => (
                    <QueueRow
                      key={item.id} render={item} onEdit={edit(item)} onPreview={showPreview(item)}
                      onArchive={item.archived_at ? undefined : () => actions().archiveRender(item.id)}
                    />
                  ))}
                </div>
              ))}
            </Section>
          )}
        </>
      )}

      <SendCheckDialog />
      {preview && (
        <Overlay label={`Preview: ${preview.title}`} wide onClose={() => setPreview(null)}>
          <header className="overlay-header">
            <h2>Preview: {preview.title}</h2>
            <button type="button" title="Close" aria-label="Close" onClick={() => setPreview(null)}><X aria-hidden /></button>
          </header>
          <RenderPreview url={preview.url} path={preview.path} reelUrl={preview.reelUrl} />
        </Overlay>
      )}
      {dismissId && (
        <Overlay label="Dismiss this render?" onClose={() => setDismissId(null)}>
          <h2>Dismiss this render?</h2>
          <p>{DISMISS_TEXT}</p>
          <footer className="overlay-footer-actions">
            <button type="button" onClick={() => setDismissId(null)}>Cancel</button>
            <button type="button" className="btn-danger" onClick={() => {
              actions().removeFromQueue(dismissId);
              setDismissId(null);
            }}>Dismiss</button>
          </footer>
        </Overlay>
      )}
      {replaceId && (
        <Overlay label="Replace current import?" onClose={() => setReplaceId(null)}>
          <h2>Replace current import?</h2>
          <p>{importCountText(importedCount)}</p>
          <footer className="overlay-footer-actions">
            <button type="button" onClick={() => setReplaceId(null)}>Cancel</button>
            <button type="button" className="btn-gradient" onClick={() => {
              actions().editRender(replaceId);
              setReplaceId(null);
            }}>Replace &amp; Edit</button>
          </footer>
        </Overlay>
      )}
    </div>
  );
}
