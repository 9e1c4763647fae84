// The question before a Send that needs the operator's word: a customer
// e-mailed already (and when), or a clip too short to be meant. Open while
// the store names an item waiting for that answer; declining sends nothing.
import { useAppStore } from "../core/app_store";
import { sendCheck } from "../delivery/send_checks";
import "./queueview.css";

export function SendCheckDialog() {
  const renderId = useAppStore((s) => s.sendCheckRenderId);
  const queue = useAppStore((s) => s.renderQueue);
  const item = renderId ? queue.find((entry) => entry.id === renderId) : undefined;
  const check = item ? sendCheck(item, queue) : null;
  if (!check) return null;
  const { confirmSendCheck, cancelSendCheck } = useAppStore.getState();
  return (
    <div className="overlay" onClick={(event) => event.target === event.currentTarget && cancelSendCheck()}>
      <div className="overlay-panel" role="dialog" aria-modal="true" aria-label={check.title}>
        <h2>{check.title}</h2>
        {check.lines.map((line) => <p key={line}>{line}</p>)}
        <footer className="overlay-footer-actions">
          <button type="button" onClick={cancelSendCheck}>Cancel</button>
          <button type="button" className="btn-gradient" onClick={confirmSendCheck}>{check.confirm}</button>
        </footer>
      </div>
    </div>
  );
}
