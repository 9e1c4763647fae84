// The sidebar's day: a button showing the picked day that opens a month of
// six weeks to pick any other day from.
import { ChevronDown, ChevronLeft, ChevronRight } from "lucide-react";
import { useRef, useState } from "react";
import { usePopoverClose } from "../views/popover_close";
import { monthGrid, noonOf } from "./day_entries";

const WEEKDAYS = ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"];

export function DatePicker({ value, todayStr, onPick }: { value: string; todayStr: string; onPick(day: string): void }) {
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState(() => ({ year: noonOf(value).getFullYear(), month: noonOf(value).getMonth() }));
  const area = useRef<HTMLDivElement>(null);

  usePopoverClose(open, area, () => setOpen(false));

  const toggle = () => {
    const picked = noonOf(value);
    setShown({ year: picked.getFullYear(), month: picked.getMonth() });
    setOpen(!open);
  };
  const pick = (day: string) => {
    onPick(day);
    setOpen(false);
  };
  const move = (by: number) => setShown(({ year, month }) => {
    const next = new Date(year, month + by, 1, 12);
    return { year: next.getFullYear(), month: next.getMonth() };
  });
  const monthTitle = new Date(shown.year, shown.month, 1, 12).toLocaleDateString(undefined, { month: "long", year: "numeric" });
  const shownPrefix = `${shown.year}-${String(shown.month + 1).padStart(2, "0")}-`;

  return (
    <div className="date-picker" ref={area}>
      <button type="button" className="date-picker-button" title="Show another day's customers" aria-expanded={open} onClick={toggle}>
        {noonOf(value).toLocaleDateString(undefined, { weekday: "long", day: "numeric", month: "long" })}
        <ChevronDown className={open ? "chevron-open" : ""} aria-hidden />
      </button>
      {open && (
        <div className="date-picker-panel" role="dialog" aria-label="Pick a day">
          <div className="date-picker-head">
            <button type="button" title="Previous month" aria-label="Previous month" onClick={() => move(-1)}><ChevronLeft aria-hidden /></button>
            <span className="date-picker-month">{monthTitle}</span>
            <button type="button" title="Next month" aria-label="Next month" onClick={() => move(1)}><ChevronRight aria-hidden /></button>
          </div>
          <div className="date-picker-grid">
            {WEEKDAYS.map((name) => <span key={name} className="date-picker-weekday">{name}</span>)}
            {monthGrid(shown.year, shown.month).map((day) => {
              const mark = day === value ? "picked" : day === todayStr ? "today" : day.startsWith(shownPrefix) ? "month" : "other";
              return (
                <button
                  key={day} type="button" className={`date-cell date-cell-${mark}`} data-day={day} aria-label={day}
                  onClick={() => pick(day)}
                >{Number(day.slice(8))}</button>
              );
            })}
          </div>
          <button type="button" className="date-picker-today" onClick={() => pick(todayStr)}>Today</button>
        </div>
      )}
    </div>
  );
}
