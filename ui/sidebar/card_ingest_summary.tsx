// The camera cards that belong to no customer yet, summed up in one box:
// copying, safe, or needing attention, with one line per card.
import { AlertTriangle, CheckCircle2, HardDrive, Loader2 } from "lucide-react";
import { useState } from "react";
import type { CardMonitorRow } from "../cards/card_types";
import { cardSummary } from "./day_entries";

export function ProgressBar({ percent, colour }: { percent: number; colour: "cyan" | "purple" }) {
  return (
    <div className="progress-track">
      <div className={`progress-bar progress-${colour}`} role="progressbar" aria-valuenow={percent} style={{ width: `${percent}%` }} />
    </div>
  );
}

export function CardIngestSummary({ rows, onOpen }: { rows: CardMonitorRow[]; onOpen(): void }) {
  const [expanded, setExpanded] = useState(true);
  const summary = cardSummary(rows);
  const Symbol = summary.tone === "safe" ? CheckCircle2 : summary.tone === "failed" ? AlertTriangle
    : summary.tone === "busy" ? Loader2 : HardDrive;
  return (
    <div className={`card-summary card-summary-border-${summary.border}`}>
      <button type="button" className={`card-summary-title tone-${summary.tone}`} aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
        <Symbol className={summary.tone === "busy" ? "spin" : ""} aria-hidden />
        <span>{summary.title}</span>
        {summary.percent !== null && <span className="card-summary-percent">{summary.percent}%</span>}
      </button>
      {summary.percent !== null && <ProgressBar percent={summary.percent} colour="cyan" />}
      {expanded && rows.map((row) => (
        <button key={row.key} type="button" className="card-summary-row" title="Open the import panel for card actions" onClick={onOpen}>
          <span className="card-line">
            <span className="card-name">{row.name}</span>
            {row.customerName && <span className="card-tag">{row.customerName}</span>}
            {row.progress !== null && <span>{Math.round(row.progress)}%</span>}
          </span>
          <span className="card-status">{row.statusLabel}</span>
          {row.progress !== null && <ProgressBar percent={row.progress} colour="cyan" />}
          {row.backupProgress !== null && (
            <span className="card-backup"><span>SSD</span><ProgressBar percent={row.backupProgress} colour="purple" /></span>
          )}
        </button>
      ))}
    </div>
  );
}
