// The panel's two questions: what a copied card becomes while an import is
// loaded, and whether a folder or files replace the loaded import or join
// it. They lie inside the panel, so a question left open while another view
// is shown comes back with the panel.
import { AlertTriangle, CheckCircle, Loader2, Users } from "lucide-react";
import type { ReactNode } from "react";
import { useAppStore } from "../core/app_store";
import { useStore } from "../core/store_kit";
import { CardCameraToggle } from "../cards/card_camera_toggle";
import { cardStore } from "../cards/card_state";
import type { CardRow } from "../cards/card_types";
import { addCardToDay, combineMatchedCard, confirmCombineCard, replaceImportWithCard } from "./card_actions";
import { answerImportChoice, setImportChoice, type ImportChoice } from "./folder_import";
import type { ImportValues } from "./import_values";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./import_panel.module.css";

const css = scopedClasses(stylesheet);

function Overlay({ label, onOutside, children }: { label: string; onOutside: () => void; children: ReactNode }) {
  return (
    <div className={css("import-dialog-overlay")} onClick={onOutside}>
      <div className={css("import-dialog")} role="dialog" aria-modal="true" aria-label={label} onClick={(event) => event.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}

const closePendingCard = () => cardStore.setState({ pendingCard: null });

export function CopiedCardDialog({ row, values }: { row: CardRow; values: ImportValues }) {
  const customer = useAppStore((state) => state.customer);
  const isProcessing = useAppStore((state) => state.isProcessing);
  const isQueueingRender = useAppStore((state) => state.isQueueingRender);
  const isBatchProcessing = useAppStore((state) => state.isBatchProcessing);
  const combineCardSource = useStore(cardStore, (state) => state.combineCardSource);
  const combineConfirmOpen = useStore(cardStore, (state) => state.combineConfirmOpen);
  const { pendingCardDecision: decision, pendingIsQrMatch, pendingOffersConfirm, pendingCanAddToDay } = values;
  const name = customer?.name ?? "";
  const title = pendingIsQrMatch ? `Second card for ${name}`
    : pendingCanAddToDay ? "Add copied card to current day?" : "Open copied card?";
  const toggle = (
    <CardCameraToggle combineCardSource={combineCardSource} onSelect={(source) => cardStore.setState({ combineCardSource: source })} />
  );

  let buttons: ReactNode;
  if (pendingIsQrMatch) {
    buttons = (
      <>
        <button type="button" disabled={isProcessing} onClick={() => void replaceImportWithCard()}>Replace instead</button>
        <button type="button" className={css("primary")} disabled={isProcessing} onClick={() => void combineMatchedCard()}>Combine as Both</button>
      </>
    );
  } else if (pendingOffersConfirm && combineConfirmOpen && customer) {
    buttons = (
      <>
        <button type="button" disabled={isProcessing} onClick={() => void replaceImportWithCard()}>Replace instead</button>
        <button type="button" className={css("primary")} disabled={isProcessing} onClick={() => void confirmCombineCard()}>
          Yes, combine with {name}
        </button>
      </>
    );
  } else if (pendingCanAddToDay) {
    buttons = (
      <>
        <button type="button" disabled={isProcessing} onClick={() => void replaceImportWithCard()}>Replace instead</button>
        <button
          type="button"
          className={css("primary")}
          disabled={isProcessing || isQueueingRender || isBatchProcessing}
          onClick={() => void addCardToDay()}
        >
          Add to Current Day
        </button>
      </>
    );
  } else {
    buttons = <button type="button" className={css("primary")} disabled={isProcessing} onClick={() => void replaceImportWithCard()}>Open Safe Copy</button>;
  }

  return (
    <Overlay label={title} onOutside={closePendingCard}>
      <div className={css("import-dialog-title")}>
        {pendingIsQrMatch ? <Users className={css("colour-cyan")} aria-hidden /> : <CheckCircle className={css("colour-green")} aria-hidden />}
        <div>
          <h2>{title}</h2>
          <div>{row.driveName} is safe in Sorvane storage</div>
        </div>
      </div>
      {pendingIsQrMatch ? (
        <>
          <p>
            This card's QR matches {name}'s jump. Combine adds its footage to the current edit as a both-cameras
            production. Hand-made trims are kept — the new clips then wait excluded until you re-run auto-edit; an
            untouched auto-edit is re-cut for both cameras.
          </p>
          {toggle}
        </>
      ) : (
        <>
          <p>
            {pendingCanAddToDay
              ? "Adding this card keeps the existing customer tabs loaded and scans only this copied card for more customers. Replace is still available if you want to switch batches."
              : "Opening this card will replace the batch currently shown in the editor. The copied files stay in Sorvane storage either way."}
          </p>
          {customer && decision.kind === "pending-copy" && (
            <p className={css("note colour-amber")}>
              This card matches {name} — combining unlocks once its copy into Sorvane finishes verifying. Opening it now
              replaces the current edit instead of combining.
            </p>
          )}
          {customer && decision.kind === "mismatch" && (
            <p className={css("note colour-orange")}>
              This card's QR matched {decision.probedName}, not {name} — combining is only offered for {name}'s cards.
            </p>
          )}
          {customer && pendingOffersConfirm && !combineConfirmOpen && (
            <button type="button" className={css("colour-cyan")} onClick={() => cardStore.setState({ combineConfirmOpen: true })}>
              Combine with {name} instead…
            </button>
          )}
          {customer && pendingOffersConfirm && combineConfirmOpen && (
            <div className={css("combine-confirm")}>
              {decision.kind === "name-match" ? (
                <p>
                  This card's QR matched <strong>{decision.probed.name}</strong> on the manifest — the same name as the
                  customer you entered by hand. Combining links this edit to the manifest customer and adds the card as
                  the second camera.
                </p>
              ) : (
                <p>
                  No customer QR was found on this card. Combine only if you know this card is {name}'s jump — it will
                  be added as the second camera. Hand-made trims are kept; an untouched auto-edit is re-cut for both
                  cameras.
                </p>
              )}
              {toggle}
            </div>
          )}
        </>
      )}
      {isProcessing && (
        <p className={css("note colour-orange")}>
          <Loader2 className={css("spin")} size={14} aria-hidden />
          {pendingIsQrMatch
            ? "Still analyzing the previous card — combining unlocks when it finishes."
            : "Finish the current processing step before switching batches."}
        </p>
      )}
      <div className={css("import-dialog-buttons")}>
        <button type="button" onClick={closePendingCard}>Cancel</button>
        {buttons}
      </div>
    </Overlay>
  );
}

export function ImportChoiceDialog() {
  const count = useAppStore((state) => state.importedVideos.length);
  const source = useAppStore((state) => state.importSource);
  const choice = useStore(cardStore, (state) => state.importChoice as ImportChoice | null);
  if (!choice) return null;
  return (
    <Overlay label="Replace current import?" onOutside={() => setImportChoice(null)}>
      <div className={css("import-dialog-title")}>
        <AlertTriangle className={css("colour-orange")} aria-hidden />
        <div>
          <h2>Replace current import?</h2>
          <div>{count} video{count === 1 ? "" : "s"} currently loaded{source ? ` from ${source}` : ""}</div>
        </div>
      </div>
      <p>
        <strong className={css("colour-cyan")}>Import &amp; add</strong> keeps the current batch and adds the new footage
        alongside it — clips without a QR code can be assigned to a customer manually.
      </p>
      <p>
        <strong className={css("colour-orange")}>Replace &amp; Import</strong> discards the current batch: if you haven't queued
        the current videos for rendering, they will be lost.
      </p>
      <div className={css("import-dialog-buttons")}>
        <button type="button" onClick={() => setImportChoice(null)}>Cancel</button>
        <button type="button" onClick={() => void answerImportChoice("append")}>Import &amp; add</button>
        <button type="button" className={css("danger")} onClick={() => void answerImportChoice("replace")}>Replace &amp; Import</button>
      </div>
    </Overlay>
  );
}
