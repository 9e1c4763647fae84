// The sidebar's rows: a customer with footage in the import, a booking still
// without footage, a customer known only from the render queue, and the
// clips nobody claimed yet; each customer row with its status chip and the
// cards being copied for it.
import { AlertTriangle, Loader2 } from "lucide-react";
import type { ReactNode } from "react";
import type { CardMonitorRow } from "../cards/card_types";
import type { Customer } from "../core/backend_records";
import type { RenderQueueItem } from "../queue/render_queue_item";
import type { VideoGroup } from "../workflow/customer_groups";
import { ProgressBar } from "./card_ingest_summary";
import {
  bookedRowDetail, cardsOfCustomer, chipLooks, customerState, customerStateText, customerStatusChip, footageLine, plural, type ChipKey,
} from "./day_entries";

const initialOf = (name: string) => (name ? name[0].toUpperCase() : "?");

export function StatusChip({ chip }: { chip: ChipKey }) {
  const look = chipLooks[chip];
  return <span className={`status-chip status-chip-${look.colour}`} data-chip={chip}>{look.label}</span>;
}

function CustomerCards({ cards, customer }: { cards: readonly CardMonitorRow[]; customer: Customer }) {
  const mine = cardsOfCustomer(cards, customer);
  if (mine.length === 0) return null;
  return (
    <div className="customer-cards">
      {mine.map((card) => (
        <div key={card.key} className={`customer-card${card.safe ? " card-safe" : card.failed ? " card-failed" : ""}`}>
          <span className="card-line">
            <span className="card-name">{card.name}</span>
            {card.progress !== null && <span>{card.progress}%</span>}
          </span>
          <span className="card-status">{card.statusLabel}</span>
          {card.progress !== null && <ProgressBar percent={card.progress} colour="cyan" />}
          {card.backupProgress !== null && <ProgressBar percent={card.backupProgress} colour="purple" />}
        </div>
      ))}
    </div>
  );
}

function RowShell({ name, detail, chip, selected, dimmed, initialClass, title, onPress, children }: {
  name: string; detail: string; chip: ChipKey; selected: boolean; dimmed?: boolean; initialClass?: string; title?: string;
  onPress(): void; children?: ReactNode;
}) {
  return (
    <div className={`customer-row${selected ? " customer-row-selected" : ""}${dimmed ? " customer-row-dim" : ""}`}>
      <button type="button" className="customer-row-button" title={title} onClick={onPress}>
        <span className={`customer-initial ${initialClass ?? ""}`}>{initialOf(name)}</span>
        <span className="customer-row-text">
          <span className="customer-row-name">{name}</span>
          <span className="customer-row-detail">{detail}</span>
        </span>
        <StatusChip chip={chip} />
      </button>
      {children}
    </div>
  );
}

const clipsLine = (group: VideoGroup) => footageLine(group.videos);

export function CustomerGroupRow({ group, manifestCustomer, cards, renderQueue, selected, onSelect }: {
  group: VideoGroup; manifestCustomer: Customer | null; cards: readonly CardMonitorRow[];
  renderQueue: readonly RenderQueueItem[]; selected: boolean; onSelect(id: string): void;
}) {
  const customer = group.customer;
  if (!customer) {
    return (
      <div className="customer-row customer-row-unassigned">
        <span className="customer-initial"><AlertTriangle aria-hidden /></span>
        <span className="customer-row-text">
          <span className="customer-row-name">Unassigned</span>
          <span className="customer-row-detail">{clipsLine(group)}</span>
        </span>
      </div>
    );
  }
  const status = manifestCustomer ? manifestCustomer.video_status : customer.video_status;
  return (
    <RowShell
      name={customer.name} detail={clipsLine(group)} chip={customerStatusChip(customer.id, renderQueue, status, true)}
      selected={selected} onPress={() => onSelect(customer.id)}
    >
      <CustomerCards cards={cards} customer={customer} />
    </RowShell>
  );
}

export function MatchingFootageRow({ group }: { group: VideoGroup }) {
  return (
    <div className="customer-row customer-row-matching">
      <span className="customer-initial"><Loader2 className="spin" aria-hidden /></span>
      <span className="customer-row-text">
        <span className="customer-row-name">Matching footage…</span>
        <span className="customer-row-detail">{plural(group.videos.length, "clip", "clips")} · QR scan in progress</span>
      </span>
    </div>
  );
}

export function ManifestCustomerRow({ customer, cards, renderQueue, selected, onSelect }: {
  customer: Customer; cards: readonly CardMonitorRow[]; renderQueue: readonly RenderQueueItem[]; selected: boolean;
  onSelect(id: string): void;
}) {
  return (
    <RowShell
      name={customer.name} detail={bookedRowDetail(customer, renderQueue)}
      chip={customerStatusChip(customer.id, renderQueue, customer.video_status, false)}
      selected={selected} dimmed={!selected} onPress={() => onSelect(customer.id)}
    >
      <CustomerCards cards={cards} customer={customer} />
    </RowShell>
  );
}

export function QueuedCustomerRow({ customer, renderQueue, onOpenQueue }: {
  customer: Customer; renderQueue: readonly RenderQueueItem[]; onOpenQueue(): void;
}) {
  const state = customerState(customer.id, renderQueue, customer.video_status, false);
  return (
    <RowShell
      name={customer.name} detail={customerStateText(state)}
      chip={state.stage} selected={false}
      initialClass="customer-initial-purple" title="Open the render queue" onPress={onOpenQueue}
    />
  );
}
