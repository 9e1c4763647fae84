// The left column while signed in: the customers of the picked day (booked
// today, imported, or known only from the queue) with their status, the
// cards being copied, and the batch that edits and queues every customer.
import { Loader2, Wand2 } from "lucide-react";
import { useState } from "react";
import { hasMultipleCustomerGroups } from "../cards/import_grouping";
import { localDateString } from "../core/local_date";
import { useAppStore } from "../core/app_store";
import { batchButtonCount, batchReadyCount } from "../queue/footage_gaps";
import { CardIngestSummary } from "./card_ingest_summary";
import { CustomerGroupRow, ManifestCustomerRow, MatchingFootageRow, QueuedCustomerRow } from "./customer_rows";
import { DatePicker } from "./date_picker";
import { customerCountLabel, dayCounts, plural, sidebarEntries, unclaimedCards, type SidebarEntry } from "./day_entries";
import "./sidebar.css";

export function DaySidebar({ onImportMore }: { onImportMore(): void }) {
  // Subscribed so the groups below are worked out afresh with each import change.
  useAppStore((s) => s.importedVideos);
  const getVideoGroups = useAppStore((s) => s.getVideoGroups);
  const selectedCustomerId = useAppStore((s) => s.selectedCustomerId);
  const dayManifest = useAppStore((s) => s.dayManifest);
  const renderQueue = useAppStore((s) => s.renderQueue);
  const cards = useAppStore((s) => s.cardMonitorRows);
  const importBatchId = useAppStore((s) => s.importBatchId);
  const isBatchProcessing = useAppStore((s) => s.isBatchProcessing);
  const isQueueingRender = useAppStore((s) => s.isQueueingRender);
  const isProcessing = useAppStore((s) => s.isProcessing);
  const store = useAppStore.getState;

  const today = localDateString(new Date());
  const [pickedDay, setPickedDay] = useState(today);
  const isToday = pickedDay === today;
  const groups = getVideoGroups();
  const { entries, hiddenCount } = sidebarEntries({ groups, dayManifest, renderQueue, importBatchId, pickedDay, today });
  const countLabel = customerCountLabel(dayCounts(entries, isToday ? dayManifest.length : 0, renderQueue));
  const renderable = batchReadyCount(groups, renderQueue);
  const batchBusy = isBatchProcessing || isQueueingRender || isProcessing;
  const unclaimed = unclaimedCards(cards);
  const select = (id: string) => store().selectCustomer(id);

  const row = (entry: SidebarEntry, index: number) => {
    if (entry.kind === "booked") {
      return (
        <ManifestCustomerRow
          key={`b:${entry.customer.id}`} customer={entry.customer} cards={cards} renderQueue={renderQueue}
          selected={entry.customer.id === selectedCustomerId} onSelect={select}
        />
      );
    }
    if (entry.kind === "queued") {
      return (
        <QueuedCustomerRow
          key={`q:${entry.customer.id}`} customer={entry.customer} renderQueue={renderQueue} onOpenQueue={() => select(entry.customer.id)}
        />
      );
    }
    const customer = entry.group.customer;
    if (!customer && isProcessing) return <MatchingFootageRow key={`u:${index}`} group={entry.group} />;
    return (
      <CustomerGroupRow
        key={customer ? `g:${customer.id}` : `u:${index}`} group={entry.group} manifestCustomer={entry.manifestCustomer}
        cards={cards} renderQueue={renderQueue} selected={!!customer && customer.id === selectedCustomerId} onSelect={select}
      />
    );
  };

  return (
    <aside className="day-sidebar" aria-label="Customers">
      <header className="day-sidebar-header">
        <h2>Customers <span className="day-sidebar-count">{countLabel}</span></h2>
        <div className="day-sidebar-day">
          <DatePicker value={pickedDay} todayStr={today} onPick={setPickedDay} />
          {!isToday && <button type="button" className="today-button" onClick={() => setPickedDay(today)}>Today</button>}
        </div>
      </header>
      <div className="day-sidebar-list">
        {hiddenCount > 0 && (
          <p className="day-sidebar-note">{plural(hiddenCount, "customer", "customers")} on other days — use the date picker</p>
        )}
        {entries.length === 0 && (
          <p className="day-sidebar-empty">
            {isToday ? "Customers appear here as bookings are made and footage is matched by QR." : "No customers on this day."}
          </p>
        )}
        {entries.map(row)}
        {isProcessing && <p className="day-sidebar-matching"><Loader2 className="spin" aria-hidden />Matching customers via QR…</p>}
      </div>
      {hasMultipleCustomerGroups(groups) && (
        <footer className="day-sidebar-footer">
          <button
            type="button" className="btn-gradient" disabled={batchBusy || renderable === 0}
            onClick={() => void store().autoEditAndQueueAllCustomers()}
          >
            {batchBusy ? <Loader2 className="spin" aria-hidden /> : <Wand2 aria-hidden />}
            Auto-Edit &amp; Queue All {batchButtonCount(groups, renderQueue)}
          </button>
        </footer>
      )}
      {unclaimed.length > 0 && <CardIngestSummary rows={unclaimed} onOpen={onImportMore} />}
    </aside>
  );
}
